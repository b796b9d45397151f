/*
 * Turns a content folder and its JSON manifest into hash-named bundles, a catalog with its hash
 * file, and a version file, plus on request the part that ships inside the application.
 * RunPackBuild reads the manifest, lists and sorts the files, plans bundle entries and catalog
 * locations per group, and only then writes: bundles first, catalog after, because locations refer
 * to bundles by their final names. The helpers match patterns, check single files or prepare their
 * bytes, and report a problem by throwing PackError, which ends the build. The registration at the
 * bottom offers it all as the "build" subcommand.
 */
#include "build_cmd.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>

#include "lua/aes_encryption.h"
#include "pack_command.h"
#include "platform/anim/animator_controller.h"
#include "platform/content/asset_builder.h"
#include "platform/content/bundle_cache.h"
#include "platform/content/bundle_writer.h"
#include "platform/content/content_catalog.h"
#include "platform/content/content_hash.h"
#include "platform/content/content_paths.h"
#include "platform/content/sprite_atlas.h"
#include "platform/content/sprite_mesh_import.h"
#include "platform/graphics/texture_2d.h"
#include "platform/json/json_reader.h"
#include "platform/skeleton/skeleton_json.h"
#include "previous_scripts.h"
#include "script_check.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;
using platform::BundleWriter;
using platform::CatalogBundle;
using platform::CatalogLocation;
using platform::ContentCatalog;
using platform::ResourceType;

namespace {

// Put before a file's relative path to form its catalog key: "ui/a.png" becomes
// "Assets/Contents/ui/a.png".
constexpr std::string_view kContentRoot = "Assets/Contents/";
// ReadManifest adds a group of this name when the manifest has none, and RunPackBuild sends files
// that no pattern claims to it.
constexpr const char* kDefaultGroup = "default";

// '/'-separated glob: "**" crosses segments, "*" and "?" do not.
bool Glob(std::string_view pattern, std::string_view path) {
    // The whole path has to be consumed: a match succeeds only when pattern and path run out
    // together.
    if (pattern.empty()) return path.empty();
    if (pattern.substr(0, 2) == "**") {
        std::string_view rest = pattern.substr(2);
        if (!rest.empty() && rest.front() == '/') {
            // "**/x" also matches "x" at the top.
            if (Glob(rest.substr(1), path)) return true;
        }
        for (std::size_t i = 0; i <= path.size(); ++i)
            if (Glob(rest, path.substr(i))) return true;
        return false;
    }
    if (pattern.front() == '*') {
        for (std::size_t i = 0; i <= path.size(); ++i) {
            if (Glob(pattern.substr(1), path.substr(i))) return true;
            if (i < path.size() && path[i] == '/') break;
        }
        return false;
    }
    // Must come before the front() calls below, which are undefined on an empty view.
    if (path.empty()) return false;
    if (pattern.front() == '?' ? path.front() != '/' : pattern.front() == path.front())
        return Glob(pattern.substr(1), path.substr(1));
    return false;
}

// Files that go into one bundle together. The order of groups in the manifest matters, since the
// first group with a matching pattern takes the file.
struct Group {
    std::string name;
    std::vector<std::string> include;
    std::vector<std::string> labels;
    // Marks the bundle as shipping with the application; see Manifest::anyBuiltin for what happens
    // when no group sets it.
    bool builtin = false;
};

// Adds labels to matching files whatever group took them. Rules add up: a file gets the labels of
// each rule that matches it, on top of its group's.
struct LabelRule {
    std::vector<std::string> include;
    std::vector<std::string> labels;
};

struct Manifest {
    std::string version;
    std::string buildnum;
    std::vector<Group> groups;
    std::vector<LabelRule> labels;
    // Set once a group has builtin. It switches RunPackBuild from shipping all bundles to shipping
    // only the marked ones.
    bool anyBuiltin = false;
};

// A null value gives an empty list, which is how callers pass an absent key. An empty string
// inside the array is an error, and "where" starts the message so the user can find the spot.
std::vector<std::string> StringList(const Json& j, const std::string& where) {
    std::vector<std::string> out;
    if (j.is_null()) return out;
    if (!j.is_array()) throw PackError(where + ": expected an array of strings");
    for (const auto& v : j) {
        if (!v.is_string() || v.get_ref<const std::string&>().empty())
            throw PackError(where + ": expected an array of non-empty strings");
        out.push_back(v.get<std::string>());
    }
    return out;
}

// Checks names and types while reading, so later steps can rely on unique, valid group names and
// on a default group being there. The version may be absent here, because the command line can
// supply it; RunPackBuild checks the final value.
Manifest ReadManifest(const fs::path& file) {
    auto text = platform::ReadFileText(file, 1 << 24);
    if (!text) throw PackError("cannot read the manifest " + file.string());
    platform::JsonReader::Error jsonError;
    auto parsed = platform::JsonReader::Parse<Json>(*text, &jsonError);
    if (!parsed) throw PackError(file.string() + ": invalid JSON at " + jsonError.ToString());
    Json root = std::move(*parsed);
    if (!root.is_object()) throw PackError(file.string() + ": not a JSON object");
    Manifest m;
    if (root.contains("version")) {
        if (!root["version"].is_string()) throw PackError(file.string() + ": version: expected a string");
        m.version = root["version"];
    }
    // A build number may be written as a string or a number: "37" is taken without its quotes, and
    // 37 is dumped to the same text.
    if (root.contains("buildnum"))
        m.buildnum =
            root["buildnum"].is_string() ? root["buildnum"].get<std::string>() : root["buildnum"].dump();
    std::set<std::string> names;
    const Json groups = root.value("groups", Json::array());
    if (!groups.is_array()) throw PackError(file.string() + ": groups: expected an array");
    for (std::size_t i = 0; i < groups.size(); ++i) {
        std::string where = file.string() + ": groups[" + std::to_string(i) + "]";
        const Json& g = groups[i];
        if (!g.is_object() || !g.contains("name") || !g["name"].is_string())
            throw PackError(where + ": expected an object with a name");
        Group group;
        group.name = g["name"];
        // The name becomes the first part of the bundle's file name, so its characters and its
        // length (at most 64) are limited.
        if (!platform::IsValidBundleName(group.name) || group.name.size() > 64)
            throw PackError(where + ".name: \"" + group.name + "\" must be letters, digits, '.', '_' or '-'");
        // RunPackBuild keys its plans by group name, so two groups of one name would end up in the
        // same bundle.
        if (!names.insert(group.name).second)
            throw PackError(where + ".name: \"" + group.name + "\" is listed twice");
        group.include = StringList(g.value("include", Json()), where + ".include");
        group.labels = StringList(g.value("labels", Json()), where + ".labels");
        group.builtin = g.value("builtin", false);
        m.anyBuiltin = m.anyBuiltin || group.builtin;
        m.groups.push_back(std::move(group));
    }
    const Json labels = root.value("labels", Json::array());
    if (!labels.is_array()) throw PackError(file.string() + ": labels: expected an array");
    for (std::size_t i = 0; i < labels.size(); ++i) {
        std::string where = file.string() + ": labels[" + std::to_string(i) + "]";
        if (!labels[i].is_object()) throw PackError(where + ": expected an object");
        m.labels.push_back({StringList(labels[i].value("include", Json()), where + ".include"),
                            StringList(labels[i].value("labels", Json()), where + ".labels")});
    }
    // Appended last so that its "**" is tried after the listed groups. A manifest that lists its
    // own "default" keeps that group's patterns and place in the order.
    if (!names.count(kDefaultGroup)) m.groups.push_back({kDefaultGroup, {"**"}, {}, false});
    return m;
}

// "1.2.37" -> {1, 2}; up to four decimal parts.
bool VersionParts(const std::string& v, int& major, int& minor) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t dot = v.find('.', start);
        // At the last part dot is npos, so the count is huge and substr cuts it to what remains.
        parts.push_back(v.substr(start, dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    // Two parts are the least because the version file is named after major and minor. "1" is
    // refused here, and "1..2" below for its empty middle part.
    if (parts.size() < 2 || parts.size() > 4) return false;
    // Nine digits at most keep each part within int (999999999), so stoi cannot overflow. The
    // digit test also rules out signs and spaces.
    for (const auto& p : parts)
        if (p.empty() || p.size() > 9 || !std::all_of(p.begin(), p.end(), ::isdigit)) return false;
    major = std::stoi(parts[0]);
    minor = std::stoi(parts[1]);
    return true;
}

// Returns the extension in lower case with its dot, or an empty string, so callers compare with
// lower-case literals only. Dots in folder names do not count, because only the last segment is
// looked at.
std::string Extension(const std::string& rel) {
    std::string name(platform::LastSegment(rel));
    std::transform(name.begin(), name.end(), name.begin(), ::tolower);
    // Compound suffixes are tried first: "Hero.skel.json" gives ".skel.json" here, where the
    // search for the last dot would give just ".json" and RunPackBuild would treat the file as
    // plain text.
    for (const char* multi :
         {".spriteatlas.json", ".video.json", ".skel.json", ".skeleton.json", ".controller.json"}) {
        std::string m(multi);
        if (name.size() > m.size() && name.compare(name.size() - m.size(), m.size(), m) == 0) return m;
    }
    std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

// A skeleton file is refused here with the same message the client would log at load time.
void ValidateSkeleton(const fs::path& source, const std::string& rel) {
    auto text = platform::ReadFileText(source / rel, 1ull << 28);
    if (!text) throw PackError("cannot read " + (source / rel).string());
    std::vector<std::string> regions;
    std::string atlas = platform::SkeletonJson::AtlasOf(*text);
    // Without an atlas the region list stays unused and Parse gets null for it. With one, the
    // names from the sheet are handed to Parse.
    if (!atlas.empty()) {
        std::string atlasRel = platform::ResolveBeside(rel, atlas);
        // Checked both as written and after resolving against the skeleton's folder, before
        // anything is read from the path.
        if (!platform::IsSafeRelativePath(atlas) || !platform::IsSafeRelativePath(atlasRel))
            throw PackError(rel + ": skeleton: atlas \"" + atlas + "\" is not a relative path");
        auto sheetText = platform::ReadFileText(source / atlasRel, 1ull << 28);
        if (!sheetText) throw PackError(rel + ": skeleton: atlas \"" + atlas + "\" is missing");
        auto sheet = platform::SpriteAtlas::ParseSheet(*sheetText);
        if (!sheet) throw PackError(atlasRel + ": " + sheet.message());
        for (const auto& e : sheet->entries) regions.push_back(e.name);
    }
    if (auto data = platform::SkeletonJson::Parse(*text, rel, atlas.empty() ? nullptr : &regions); !data)
        throw PackError(data.message());
}

// Likewise for an animator controller file.
void ValidateController(const fs::path& source, const std::string& rel) {
    auto text = platform::ReadFileText(source / rel, 1ull << 28);
    if (!text) throw PackError("cannot read " + (source / rel).string());
    if (auto controller = platform::AnimatorController::Parse(*text, rel, rel); !controller)
        throw PackError(controller.message());
}

// A "<picture>.sprite.json" beside its picture.
bool IsPictureMetadata(const fs::path& source, const std::string& rel) {
    // An empty picture name yields the bare suffix, so the naming rule stays in sprite_mesh alone.
    const std::string suffix = platform::sprite_mesh::MetadataPath("");
    if (rel.size() <= suffix.size() || rel.compare(rel.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    // What remains must itself be a picture's name: "ui/a.png.sprite.json" counts if "ui/a.png"
    // exists, "ui/a.sprite.json" does not. A file that fails this test is packed as an ordinary
    // text asset.
    const std::string picture = rel.substr(0, rel.size() - suffix.size());
    const std::string ext = Extension(picture);
    return (ext == ".png" || ext == ".jpg" || ext == ".jpeg") && fs::is_regular_file(source / picture);
}

std::vector<std::uint8_t> AsBytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// The picture decoded, or null when it does not decode (the client reports that when it loads it).
std::unique_ptr<platform::Texture2D> DecodePicture(const fs::path& file) {
    auto bytes = platform::ReadFileText(file, 1ull << 30);
    if (!bytes) throw PackError("cannot read " + file.string());
    auto tex = platform::Texture2D::Decode(AsBytes(*bytes), platform::AssetName(file.filename().string()));
    // Null means only that decoding failed; a file that cannot be read has already thrown above.
    return tex ? std::move(*tex) : nullptr;
}

// A picture's sprite metadata entry with its tight mesh. When the content has its own metadata file beside
// the picture, that file is checked and packed as it is instead.
std::optional<BundleWriter::Entry> PictureMetadata(const fs::path& source, const std::string& rel) {
    namespace mesh = platform::sprite_mesh;
    const std::string metaRel = mesh::MetadataPath(rel);
    auto tex = DecodePicture(source / rel);
    // Comes before the metadata file is looked at, so that file is checked only beside a picture
    // that decodes.
    if (!tex) return std::nullopt;
    const platform::Vector2 size{static_cast<float>(tex->width()), static_cast<float>(tex->height())};
    if (fs::exists(source / metaRel)) {
        auto text = platform::ReadFileText(source / metaRel, 1ull << 24);
        if (!text) throw PackError("cannot read " + (source / metaRel).string());
        auto meta = mesh::ParseMetadata(*text);
        if (!meta) throw PackError(metaRel + ": " + meta.message());
        // The file can parse without yielding a mesh, and then there is nothing to compare with
        // the picture's size.
        if (*meta)
            if (auto checked = platform::Sprite::CheckMesh(tex->name(), size, **meta); !checked)
                throw PackError(metaRel + ": " + checked.message());
        // The metadata file lies in the content folder, so RunPackBuild's loop over the files
        // packs it by itself. An entry returned from here would be a second one for the same path.
        return std::nullopt;
    }
    // The rectangle covers the whole picture, unlike an atlas sheet, whose regions get their
    // meshes in AtlasWithMeshes.
    const auto tight = mesh::Tight(*tex, platform::Rect(0, 0, size.x, size.y));
    return BundleWriter::Entry{metaRel, AsBytes(mesh::Metadata(tight)), true};
}

// An atlas sheet with a tight mesh on each region without one; a region's own mesh must be sound. A sheet
// or page that cannot be read is packed as it is, for the client to report.
std::optional<std::vector<std::uint8_t>> AtlasWithMeshes(const fs::path& source, const std::string& rel) {
    auto text = platform::ReadFileText(source / rel, 1ull << 28);
    if (!text) throw PackError("cannot read " + (source / rel).string());
    auto sheet = platform::SpriteAtlas::ParseSheet(*text);
    if (!sheet) return std::nullopt;
    // A bad mesh inside a readable sheet stops the build. The nullopt cases around this make the
    // caller pack the file from disk unchanged.
    for (const auto& e : sheet->entries)
        if (!e.meshError.empty()) throw PackError(rel + ": " + e.meshError);
    const std::string pageRel = platform::ResolveBeside(rel, sheet->page);
    // The page name comes from the sheet's text, so both it and the resolved path are checked
    // before the file system is asked about them.
    if (!platform::IsSafeRelativePath(sheet->page) || !platform::IsSafeRelativePath(pageRel) ||
        !fs::is_regular_file(source / pageRel))
        return std::nullopt;
    auto page = DecodePicture(source / pageRel);
    if (!page) return std::nullopt;
    auto withMeshes = platform::sprite_mesh::SheetWithMeshes(*text, *page);
    if (!withMeshes) return std::nullopt;
    return AsBytes(*withMeshes);
}

// The folder prefix is case-sensitive but the extension is not: "Lua/A.LUA" is a script, while
// "lua/a.lua" is not and is packed as a plain text asset without encryption.
bool IsScript(const std::string& rel) {
    return (rel.rfind("Lua/", 0) == 0 || rel.rfind("LuaFramework/", 0) == 0) && Extension(rel) == ".lua";
}

// Already compressed formats are stored as they are.
// The name a shader file declares on its "#name" line, if it has one.
std::optional<std::string> DeclaredShaderName(const fs::path& file) {
    auto text = platform::ReadFileText(file, 1ull << 24);
    if (!text) throw PackError("cannot read " + file.string());
    std::istringstream in(*text);
    std::string line;
    while (std::getline(in, line)) {
        // Splitting on whitespace allows indentation before "#name" and takes one word after it:
        // "#name UI/Blur" gives "UI/Blur". A blank line leaves both words empty and is passed
        // over. The first "#name" line decides.
        std::istringstream words(line);
        std::string first, name;
        words >> first >> name;
        if (first == "#name") {
            if (name.empty()) throw PackError(file.string() + ": #name needs the shader's name");
            return name;
        }
    }
    return std::nullopt;
}

// Expects the lower-case form with its dot that Extension returns. An unknown or empty extension
// counts as compressible.
bool Compressible(const std::string& ext) {
    static const std::set<std::string> kStored = {".png", ".jpg", ".jpeg", ".ogg", ".mp3", ".mp4", ".webm"};
    return !kStored.count(ext);
}

// Reports progress on stderr at limited intervals. The total must equal the number of Step calls,
// since the last step, which skips the time limit, is recognised by the two counts being equal.
class Progress {
public:
    // Descriptor 2 is stderr, the stream Step prints to, so redirecting stdout does not change the
    // style.
    Progress(std::size_t total, bool quiet) : m_Total(total), m_Quiet(quiet), m_Tty(::isatty(2)) {}
    void Step(const std::string& what) {
        ++m_Done;
        if (m_Quiet) return;
        auto now = std::chrono::steady_clock::now();
        bool last = m_Done == m_Total;
        // A terminal line is refreshed at most every 200 ms; in a log each report adds a line, so
        // there the gap is two seconds.
        if (!last && now - m_Last < std::chrono::milliseconds(m_Tty ? 200 : 2000)) return;
        m_Last = now;
        // Integer division rounds down: 1 of 3 files shows 33%. A total of zero is handled apart
        // to avoid dividing by it.
        int pct = m_Total ? static_cast<int>(m_Done * 100 / m_Total) : 100;
        // The carriage return and the erase sequence redraw one line in place, so a newline is
        // needed after the last step to keep later output off it.
        if (m_Tty) {
            std::fprintf(stderr, "\r\033[Kpacking %zu/%zu files (%d%%) %s", m_Done, m_Total, pct,
                         what.c_str());
            if (last) std::fputc('\n', stderr);
        } else {
            std::fprintf(stderr, "packing %zu/%zu files (%d%%)\n", m_Done, m_Total, pct);
        }
        std::fflush(stderr);
    }

private:
    std::size_t m_Total;
    std::size_t m_Done = 0;
    bool m_Quiet;
    bool m_Tty;
    // Starts at the clock's epoch and not at the current time, so normally the first step is
    // printed without waiting for the interval.
    std::chrono::steady_clock::time_point m_Last{};
};

void CopyFile(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    // The error is not looked at here: copy_file sets ec anew and fails by itself if the folder is
    // not there.
    fs::create_directories(to.parent_path(), ec);
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) throw PackError("cannot copy " + from.string() + " to " + to.string() + ": " + ec.message());
}

void WriteText(const fs::path& file, const std::string& text) {
    if (platform::Status written = platform::WriteFileAtomic(file, text); !written)
        throw PackError(written.message());
}

}  // namespace

// Glob is local to this source file; this wrapper gives other code the same matching rules.
bool PackGlob(std::string_view pattern, std::string_view path) {
    return Glob(pattern, path);
}

// Throws PackError at the first problem it finds. All files are planned before a bundle is
// written, so a bad script, name clash or broken skeleton is reported with the output folder still
// untouched. A failure during writing can leave finished bundles behind without a catalog.
PackBuildResult RunPackBuild(const PackBuildOptions& options) {
    std::error_code ec;
    if (!fs::is_directory(options.source, ec))
        throw PackError("content folder " + options.source.string() + " not found");
    if (options.output.empty()) throw PackError("no output folder (--out)");
    fs::path manifestFile = options.manifest.empty() ? options.source / "content.json" : options.manifest;
    if (!fs::exists(manifestFile, ec))
        throw PackError(options.manifest.empty()
                            ? options.source.string() +
                                  " has no content.json: a content folder needs its manifest at the top "
                                  "(docs/content-guide.md; gameshell-pack new writes one)"
                            : "manifest " + manifestFile.string() + " not found");
    Manifest manifest = ReadManifest(manifestFile);
    // The command line wins over the manifest. If neither gives a version, the empty string fails
    // VersionParts below.
    std::string version = options.version.empty() ? manifest.version : options.version;
    int major = 0, minor = 0;
    if (!VersionParts(version, major, minor))
        throw PackError("version \"" + version + "\" must be two to four decimal parts, like 1.2.37");
    std::string buildnum = options.buildnum.empty() ? manifest.buildnum : options.buildnum;

    // Every file, in a stable order so that the same folder always gives the same bundles.
    std::vector<std::string> files;
    std::vector<std::string> resources;
    // Compared in canonical form, so the manifest is kept out of the content however its path was
    // spelled. With a manifest from elsewhere, a content.json in the folder is packed like other
    // files.
    fs::path manifestAbs = fs::weakly_canonical(manifestFile, ec);
    for (auto it = fs::recursive_directory_iterator(options.source, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        if (!it->is_regular_file(ec)) continue;
        if (fs::weakly_canonical(it->path(), ec) == manifestAbs) continue;
        // generic_string uses '/' on each platform, which Glob, the prefix tests and the catalog
        // keys depend on.
        std::string rel = fs::relative(it->path(), options.source, ec).generic_string();
        std::string_view base = platform::LastSegment(rel);
        if (base.empty() || base.front() == '.') continue;  // editor and system leftovers
        if (!platform::IsSafeRelativePath(rel)) throw PackError("unusable file name " + rel);
        // Files under Resources/ enter no bundle and no catalog; they are only copied when a
        // built-in folder is requested. A manifest pattern that names one of them without
        // wildcards is therefore reported as missing.
        if (rel.rfind("Resources/", 0) == 0)
            resources.push_back(rel);
        else
            files.push_back(rel);
    }
    // A failed open or increment leaves the iterator at its end with ec set, so an incomplete
    // listing is caught here and not packed.
    if (ec) throw PackError("cannot list " + options.source.string() + ": " + ec.message());
    // The binary search in "missing" also needs this order.
    std::sort(files.begin(), files.end());
    std::sort(resources.begin(), resources.end());
    // A pattern without wildcards names one file; a name that matches nothing is a mistake, not an empty
    // group.
    auto missing = [&](const std::string& p) {
        return p.find_first_of("*?") == std::string::npos &&
               !std::binary_search(files.begin(), files.end(), p);
    };
    for (const auto& g : manifest.groups)
        for (const auto& p : g.include)
            if (missing(p))
                throw PackError(manifestFile.string() + ": group \"" + g.name + "\" names " + p +
                                ", which is not in " + options.source.string());
    for (const auto& rule : manifest.labels)
        for (const auto& p : rule.include)
            if (missing(p))
                throw PackError(manifestFile.string() + ": a labels rule names " + p + ", which is not in " +
                                options.source.string());

    bool hasScripts = std::any_of(files.begin(), files.end(), IsScript);
    std::string key;
    // The key is asked for only when there are scripts, so content without any can be built with
    // no key at hand.
    if (hasScripts) {
        if (!options.scriptKey) throw PackError("the content has scripts but no script key was given");
        key = options.scriptKey();
    }
    std::optional<PreviousScripts> previous;
    if (!options.previous.empty()) previous = PreviousScripts::Load(options.previous);

    // One bundle in the making. Entries are the files it will hold, locations the catalog records
    // that point at them.
    struct Planned {
        // Points into manifest.groups and is read again when the bundles are written, so that
        // vector must not change until then.
        const Group* group;
        std::vector<BundleWriter::Entry> entries;
        std::vector<CatalogLocation> locations;
    };
    // Ordered by group name, which fixes the order of bundles in the catalog. A group that
    // receives no file gets no plan and so no bundle.
    std::map<std::string, Planned> plans;
    // Key and type -> the file that took it: the client finds an asset by these two, so they must be unique.
    std::map<std::pair<std::string, ResourceType>, std::string> owners;
    Progress progress(files.size(), options.quiet);
    for (const auto& rel : files) {
        const Group* group = nullptr;
        for (const auto& g : manifest.groups) {
            for (const auto& p : g.include)
                if (Glob(p, rel)) group = &g;
            if (group) break;
        }
        // Reached when the manifest's own "default" has patterns that miss this file; the group
        // takes it all the same.
        if (!group) {
            for (const auto& g : manifest.groups)
                if (g.name == kDefaultGroup) group = &g;
        }
        if (!group) throw PackError(rel + " matches no group and the group \"default\" does not take it");
        Planned& plan = plans[group->name];
        plan.group = group;
        // Two patterns of one rule, or a rule and the group, can add the same label twice; "add"
        // removes the repeats.
        std::vector<std::string> labels = group->labels;
        for (const auto& rule : manifest.labels)
            for (const auto& p : rule.include)
                if (Glob(p, rel)) labels.insert(labels.end(), rule.labels.begin(), rule.labels.end());
        std::string ext = Extension(rel);
        fs::path full = options.source / rel;
        auto add = [&](std::string k, ResourceType type, std::string entry,
                       std::vector<std::string> extra = {}) {
            // The type is part of the identity, so one address can serve as both Texture and
            // Sprite. Scenes are keyed by bare name, so "a/Main.scene" and "b/Main.scene" clash on
            // "Main". The key is copied here because it is moved into the location below.
            auto [owner, fresh] = owners.emplace(std::make_pair(k, type), rel);
            if (!fresh)
                throw PackError(rel + " and " + owner->second + " both map to the key \"" + k +
                                "\"; rename one of them");
            CatalogLocation l;
            l.key = std::move(k);
            l.type = type;
            l.bundle = group->name;  // replaced by the bundle's final name below
            l.entry = std::move(entry);
            l.labels = labels;
            l.labels.insert(l.labels.end(), extra.begin(), extra.end());
            // unique drops only neighbouring repeats, so sorting comes first: ui, lua, ui becomes
            // lua, ui, ui and then lua, ui.
            std::sort(l.labels.begin(), l.labels.end());
            l.labels.erase(std::unique(l.labels.begin(), l.labels.end()), l.labels.end());
            plan.locations.push_back(std::move(l));
        };
        std::string address = std::string(kContentRoot) + rel;
        if (IsScript(rel)) {
            auto text = platform::ReadFileText(full, 1ull << 30);
            if (!text) throw PackError("cannot read " + full.string());
            // Compiled from the plain text before encryption, so a syntax error ends the build
            // instead of being sealed into a bundle.
            if (auto error = LuaCompileError(rel, *text)) throw PackError(*error);
            auto plain = std::vector<std::uint8_t>(text->begin(), text->end());
            // Keeping the earlier sealed bytes for an unchanged script avoids altering the
            // bundle's hash, and with it the bundle's name, for that script's sake.
            auto reused = previous ? previous->Reuse(rel + ".bytes", plain, key) : std::nullopt;
            auto sealed = reused ? std::move(*reused) : AESEncryption::Encrypt(plain, key, 4096);
            // The entry name here and the one given to "add" must agree, or the location would
            // point at nothing. "Lua/a.lua" is stored as "Lua/a.lua.bytes".
            plan.entries.push_back({rel + ".bytes", std::move(sealed), true});
            add(address + ".bytes", ResourceType::TextAsset, rel + ".bytes", {"lua"});
        } else {
            // An entry carries either bytes made here or the path of the file on disk. A sheet
            // that got no new meshes takes the second way like other files.
            auto sheet = ext == ".spriteatlas.json" ? AtlasWithMeshes(options.source, rel) : std::nullopt;
            if (sheet)
                plan.entries.push_back({rel, std::move(*sheet), true});
            else
                plan.entries.push_back({rel, full, Compressible(ext)});
            if (ext == ".png" || ext == ".jpg" || ext == ".jpeg") {
                if (auto meta = PictureMetadata(options.source, rel))
                    plan.entries.push_back(std::move(*meta));
                add(address, ResourceType::Texture, rel);
                add(address, ResourceType::Sprite, rel);
            } else if (ext == ".prefab") {
                add(address, ResourceType::Template, rel);
            } else if (ext == ".scene") {
                // Scenes are loaded by their name; the full address is kept as a label.
                std::string name(platform::LastSegment(rel));
                // Six is the length of ".scene": "maps/Town.scene" gets the key "Town" and the
                // label "Assets/Contents/maps/Town.scene".
                add(name.substr(0, name.size() - 6), ResourceType::Scene, rel, {address});
            } else if (ext == ".spriteatlas.json") {
                add(address, ResourceType::SpriteAtlas, rel);
            } else if (ext == ".mat") {
                add(address, ResourceType::Material, rel);
            } else if (ext == ".wav" || ext == ".ogg" || ext == ".flac" || ext == ".mp3") {
                add(address, ResourceType::AudioClip, rel);
            } else if (ext == ".shader") {
                // Materials name their shader, so a shader is found by its declared name as well.
                std::vector<std::string> extra;
                // The declared name becomes a label, not a key, so two shaders declaring the same
                // name do not clash in "owners".
                if (auto declared = DeclaredShaderName(full)) extra.push_back(*declared);
                add(address, ResourceType::Shader, rel, std::move(extra));
            } else if (ext == ".ttf" || ext == ".otf" || ext == ".ttc") {
                add(address, ResourceType::Font, rel);
            } else if (ext == ".video.json") {
                add(address, ResourceType::VideoClip, rel);
            } else if (ext == ".skel.json" || ext == ".skeleton.json") {
                ValidateSkeleton(options.source, rel);
                add(address, ResourceType::SkeletonData, rel);
            } else if (ext == ".controller.json") {
                ValidateController(options.source, rel);
                add(address, ResourceType::AnimatorController, rel);
            } else if (IsPictureMetadata(options.source, rel)) {
                // Read with its picture, not an asset of its own.
            } else {
                // The fallback for other extensions, including JSON without one of the compound
                // suffixes and sprite metadata whose picture is absent.
                add(address, ResourceType::TextAsset, rel);
            }
        }
        progress.Step(rel);
    }

    // Write each bundle, then name it after its hash so a changed bundle never shares a name with the copy
    // an application shipped.
    ContentCatalog catalog;
    catalog.version = version;
    // Holds only the bundles that ship, with their locations, and is written only when a built-in
    // folder is given.
    ContentCatalog builtinCatalog;
    builtinCatalog.version = version;
    PackBuildResult result;
    result.version = version;
    fs::path bundleDir = options.output / "bundles";
    std::vector<std::pair<std::string, fs::path>> builtinBundles;
    for (auto& [name, plan] : plans) {
        // The final name is not known until the content has been hashed, so the bundle is built
        // under a temporary one in the same folder.
        fs::path temp = bundleDir / (name + ".building");
        if (platform::Status written = BundleWriter::Write(temp, plan.entries); !written)
            throw PackError(written.message());
        std::uint64_t size = 0;
        // Hashes the file as it was written and takes its size in the same call; both go into the
        // catalog record.
        auto hash = platform::Sha256FileHex(temp, &size);
        if (!hash) throw PackError("cannot read back " + temp.string());
        // The name carries only the first 16 hex digits, as in "ui_0123456789abcdef.bundle"; the
        // catalog record keeps the full hash.
        std::string bundleName = name + "_" + hash->substr(0, 16) + ".bundle";
        fs::path final = bundleDir / bundleName;
        // Replaces a bundle of the same name, so building unchanged content into the same folder
        // again works.
        fs::rename(temp, final, ec);
        if (ec) throw PackError("cannot rename " + temp.string() + ": " + ec.message());
        CatalogBundle b{bundleName, size, *hash, "bundles/" + bundleName};
        // Until now the locations held the group's name. This has to happen before they are copied
        // into the two catalogs below.
        for (auto& l : plan.locations) l.bundle = bundleName;
        catalog.bundles.push_back(b);
        catalog.locations.insert(catalog.locations.end(), plan.locations.begin(), plan.locations.end());
        // With no group marked builtin, every bundle ships; as soon as one is marked, the unmarked
        // ones are left to the CDN folder alone.
        bool ships = manifest.anyBuiltin ? plan.group->builtin : true;
        if (ships) {
            builtinCatalog.bundles.push_back(b);
            builtinCatalog.locations.insert(builtinCatalog.locations.end(), plan.locations.begin(),
                                            plan.locations.end());
            builtinBundles.emplace_back(bundleName, final);
        }
        result.bytes += size;
        ++result.bundles;
    }
    result.locations = static_cast<int>(catalog.locations.size());
    // Runs before the catalog, hash and version files are written, so an inconsistent catalog is
    // never put beside the bundles.
    if (std::string problem = catalog.Validate(); !problem.empty()) throw PackError(problem);

    // One string feeds both the hash and the file, so the hash belongs to the exact text written.
    std::string json = catalog.ToJson(1);
    std::string stem = "catalog_" + version;
    result.catalog = options.output / (stem + ".json");
    WriteText(options.output / (stem + ".hash"), platform::Sha256Hex(json));
    WriteText(result.catalog, json);
    // Version 1.2.37 is written into version_1.2.txt, so a later 1.2.38 replaces it there while
    // 1.3.0 gets a file of its own. It comes after the catalog so that the version it names
    // already has one.
    WriteText(options.output / ("version_" + std::to_string(major) + "." + std::to_string(minor) + ".txt"),
              version);

    if (!options.builtin.empty()) {
        fs::path content = options.builtin / "Content";
        Json map = {{"version", version}, {"buildnum", buildnum}, {"locations", Json::array()}};
        for (const auto& [bundleName, file] : builtinBundles) {
            CopyFile(file, content / "bundles" / bundleName);
            // "{AppDataPath}" goes into the file literally; nothing here replaces it.
            map["locations"].push_back(
                {{"PrimaryKey", bundleName}, {"InternalId", "{AppDataPath}/Content/bundles/" + bundleName}});
        }
        WriteText(content / "catalog.json", builtinCatalog.ToJson(1));
        // The relative paths already start with "Resources/", so the files land in that folder of
        // the application. The map is written after them and replaces a content file of the same
        // name.
        for (const auto& rel : resources) CopyFile(options.source / rel, options.builtin / rel);
        WriteText(options.builtin / "Resources" / "assetbundlemap.json", map.dump(1));
    }
    return result;
}

static const PackCommandRegistration kBuild{
    "build", [](CLI::App& app, PackContext& context) {
        // Shared ownership is needed because parsing fills these fields, and the callback reads
        // them, after this function has returned.
        auto options = std::make_shared<PackBuildOptions>();
        auto* sub = app.add_subcommand(
            "build", "build bundles, catalog, hash and version files from a content folder");
        sub->add_option("source", options->source, "content folder (with content.json)")->required();
        sub->add_option("--out", options->output, "CDN folder to write")->required();
        sub->add_option(
            "--builtin", options->builtin,
            "also write what ships inside the application (built-in catalog, bundles, assetbundlemap)");
        sub->add_option("--manifest", options->manifest, "manifest file (default: <source>/content.json)");
        sub->add_option("--version", options->version, "content version (default: the manifest's)");
        sub->add_option("--buildnum", options->buildnum, "build number written to assetbundlemap");
        sub->add_option("--previous", options->previous,
                        "the last release's output folder: unchanged scripts keep their encrypted bytes");
        sub->add_flag("--quiet", options->quiet, "no progress line");
        sub->callback([options, &context] {
            // Passed as a function so that the secret is fetched only if RunPackBuild finds
            // scripts. The context is captured by reference and must outlive command-line parsing.
            options->scriptKey = [&context] { return context.SecretKey(); };
            auto result = RunPackBuild(*options);
            std::cout << "built content " << result.version << ": " << result.bundles << " bundles, "
                      << result.locations << " locations, " << result.bytes << " bytes -> "
                      << result.catalog.string() << "\n";
            context.exitCode = 0;
        });
    }};
