// gameshell-pack bundles SRC --out DIR: a plain content folder -> the layout of the asset-bundle backend.
//
//   DIR/manifest.bundle           "Assets/Manifest.asset": which bundle holds which asset, and what it needs
//   DIR/content_<group>.bundle    one per group of content.json (entries: lower-case paths, ui/shop.png)
//   DIR/content_luascript.bundle  every script under Lua/ or LuaFramework/, encrypted with the script key,
//                                 as "luascript/<path below Lua/>.bytes" (luascript/main.lua.bytes)
//   DIR/content_font.bundle, DIR/content_shaders.bundle   the resident bundles, empty unless a group has
//                                 that name, so the backend finds every resident bundle it reads at start
//
// Groups come from content.json as for `build`, with an optional "dependencies" list of other group names.
// Put DIR in the application folder as "AssetBundles" (a newer copy of a bundle in "<data>/Patch/" wins).
#include <algorithm>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "build_cmd.h"
#include "content/manifest.h"
#include "lua/aes_encryption.h"
#include "pack_command.h"
#include "platform/content/bundle_cache.h"
#include "platform/content/bundle_writer.h"
#include "platform/content/content_paths.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;
using platform::BundleWriter;

namespace {

// Turns a content folder into asset bundles plus a manifest bundle that says which bundle holds
// which asset. ReadGroups validates the groups first; the command then lists the files and sends
// each to one Plan, scripts encrypted into a fixed bundle and the rest by first matching group. A
// Plan holds both what goes into the archive and what the manifest says of it. Writing starts only
// after the last file has been planned, so an unusable name, an unreadable script or a clash stops
// the run before any output is touched.
struct BundleGroup {
    std::string name;
    std::vector<std::string> include;
    std::vector<std::string> dependencies;
};

// Reads an optional string array. A missing key gives an empty list; another type or an empty
// string throws, with where and key pointing to the spot in the manifest.
std::vector<std::string> Strings(const Json& g, const char* key, const std::string& where) {
    std::vector<std::string> out;
    if (!g.contains(key)) return out;
    if (!g[key].is_array()) throw PackError(where + "." + key + ": expected an array of strings");
    for (const auto& v : g[key]) {
        if (!v.is_string() || v.get_ref<const std::string&>().empty())
            throw PackError(where + "." + key + ": expected an array of non-empty strings");
        out.push_back(v.get<std::string>());
    }
    return out;
}

std::vector<BundleGroup> ReadGroups(const fs::path& file) {
    auto text = platform::ReadFileText(file, 1 << 24);
    if (!text) throw PackError("cannot read the manifest " + file.string());
    // With exceptions turned off a syntax error comes back as a discarded value, so broken JSON
    // and a root that is not an object end in the same PackError.
    Json root = Json::parse(*text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) throw PackError(file.string() + ": not a JSON object");
    std::vector<BundleGroup> groups;
    const Json list = root.value("groups", Json::array());
    if (!list.is_array()) throw PackError(file.string() + ": groups: expected an array");
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string where = file.string() + ": groups[" + std::to_string(i) + "]";
        const Json& g = list[i];
        if (!g.is_object() || !g.contains("name") || !g["name"].is_string())
            throw PackError(where + ": expected an object with a name");
        BundleGroup group{g["name"], Strings(g, "include", where), Strings(g, "dependencies", where)};
        if (!platform::IsValidBundleName(group.name) || group.name.size() > 64)
            throw PackError(where + ".name: \"" + group.name + "\" must be letters, digits, '.', '_' or '-'");
        for (const auto& other : groups)
            if (other.name == group.name)
                throw PackError(where + ".name: \"" + group.name + "\" is listed twice");
        groups.push_back(std::move(group));
    }
    // The catch-all must come last, because the first matching group wins. A manifest that defines
    // its own default group gets no such addition, and a file outside all patterns then fails with
    // "matches no group".
    if (std::none_of(groups.begin(), groups.end(), [](const BundleGroup& g) { return g.name == "default"; }))
        groups.push_back({"default", {"**"}, {}});
    // Checked after the whole list is read and default is added, so a group may depend on one
    // listed further down, or on default.
    for (const auto& g : groups)
        for (const auto& dep : g.dependencies)
            if (std::none_of(groups.begin(), groups.end(),
                             [&](const BundleGroup& o) { return o.name == dep; }))
                throw PackError(file.string() + ": group " + g.name + " depends on unknown group " + dep);
    return groups;
}

// Changes ASCII letters only, whatever the locale: 'U' (85) becomes 85 + 32 = 117, 'u', while the
// bytes of UTF-8 sequences stay as they are.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return s;
}

// "Lua/ui/login.lua" -> "ui/login.lua"; empty for files that are not scripts.
std::string ScriptName(const std::string& rel) {
    // The length test keeps size() - 4 from wrapping around on short names. The extension is
    // matched with its case, so Lua/a.LUA is not a script and goes to a group.
    if (rel.size() < 4 || rel.compare(rel.size() - 4, 4, ".lua") != 0) return {};
    for (const char* root : {"Lua/", "LuaFramework/"})
        if (rel.rfind(root, 0) == 0) return rel.substr(std::string_view(root).size());
    return {};
}

std::string BundleFileName(const std::string& group) {
    return "content_" + Lower(group) + ".bundle";
}

// entries and element.assetNames grow together, one item per file. The placeholder of an empty
// bundle is the exception: it stays out of the manifest.
struct Plan {
    std::vector<BundleWriter::Entry> entries;
    Manifest::ElementInfo element;
};

}  // namespace

static const PackCommandRegistration kBundles{
    "bundles", [](CLI::App& app, PackContext& context) {
        struct Options {
            fs::path source, output, manifest;
        };
        auto options = std::make_shared<Options>();
        auto* sub = app.add_subcommand("bundles", "write the asset-bundle backend's bundles and manifest");
        sub->add_option("source", options->source, "content folder (with content.json)")->required();
        sub->add_option("--out", options->output, "folder to write (the application's AssetBundles)")
            ->required();
        sub->add_option("--manifest", options->manifest, "manifest file (default: <source>/content.json)");
        sub->callback([options, &context] {
            std::error_code ec;
            if (!fs::is_directory(options->source, ec))
                throw PackError("content folder " + options->source.string() + " not found");
            const fs::path manifestFile =
                options->manifest.empty() ? options->source / "content.json" : options->manifest;
            const auto groups = ReadGroups(manifestFile);
            // The canonical form lets the listing below recognise the manifest however its path
            // was spelled, so that it is not packed as content.
            const fs::path manifestAbs = fs::weakly_canonical(manifestFile, ec);

            std::vector<std::string> files;
            for (auto it = fs::recursive_directory_iterator(options->source, ec);
                 !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
                if (!it->is_regular_file(ec) || fs::weakly_canonical(it->path(), ec) == manifestAbs) continue;
                std::string rel = fs::relative(it->path(), options->source, ec).generic_string();
                std::string_view base = platform::LastSegment(rel);
                if (base.empty() || base.front() == '.' || rel.rfind("Resources/", 0) == 0) continue;
                if (!platform::IsSafeRelativePath(rel)) throw PackError("unusable file name " + rel);
                files.push_back(rel);
            }
            // Catches a failure to open the folder or to step through it; the loop ends at the
            // first failed step. A partial list must not be packed as if it were complete.
            if (ec) throw PackError("cannot list " + options->source.string() + ": " + ec.message());
            // Directory order is unspecified; sorting fixes the order of entries and asset names
            // within each bundle.
            std::sort(files.begin(), files.end());

            std::map<std::string, Plan> plans;
            const std::string scriptBundle = "content_luascript.bundle";
            for (const char* resident :
                 {"content_font.bundle", "content_shaders.bundle", "content_luascript.bundle"})
                plans[resident].element.name = resident;
            std::string key;
            std::set<std::string> assetNames;
            for (const std::string& rel : files) {
                std::string bundle, entry;
                std::vector<std::uint8_t> bytes;
                if (std::string script = ScriptName(rel); !script.empty()) {
                    // Asked for at the first script and then kept, so a folder without scripts
                    // needs no key, and a key file given as standard input is read just once.
                    if (key.empty()) key = context.SecretKey();
                    auto text = platform::ReadFileText(options->source / rel, 1ull << 30);
                    if (!text) throw PackError("cannot read " + (options->source / rel).string());
                    bundle = scriptBundle;
                    entry = "luascript/" + Lower(script) + ".bytes";
                    plans[bundle].entries.push_back(
                        {entry,
                         AESEncryption::Encrypt(std::vector<std::uint8_t>(text->begin(), text->end()), key,
                                                4096),
                         true});
                } else {
                    const BundleGroup* group = nullptr;
                    for (const auto& g : groups) {
                        for (const auto& p : g.include)
                            if (PackGlob(p, rel)) group = &g;
                        // Stops at the first group with a matching pattern, so manifest order
                        // decides between overlapping groups.
                        if (group) break;
                    }
                    if (!group) throw PackError(rel + " matches no group");
                    bundle = BundleFileName(group->name);
                    entry = Lower(rel);
                    // Creates the bundle's plan on first use, so a group that receives no file
                    // gets no bundle, unless its name is a resident one.
                    Plan& plan = plans[bundle];
                    // Runs again for each file of the group, hence the search before adding.
                    for (const auto& dep : group->dependencies)
                        if (std::find(plan.element.dependencies.begin(), plan.element.dependencies.end(),
                                      BundleFileName(dep)) == plan.element.dependencies.end())
                            plan.element.dependencies.push_back(BundleFileName(dep));
                    plan.entries.push_back({entry, options->source / rel, true});
                }
                // One set covers all bundles, so an asset name is unique in the whole output.
                // ui/Shop.png clashes with ui/shop.png, and Lua/a.lua with LuaFramework/a.lua,
                // since both become luascript/a.lua.bytes.
                if (!assetNames.insert(entry).second)
                    throw PackError(rel + ": another file has the same lower-case name " + entry);
                Plan& plan = plans[bundle];
                plan.element.name = bundle;
                plan.element.assetNames.push_back(Manifest::AssetPath2AssetName(entry));
            }

            Manifest manifest;
            int written = 0;
            for (auto& [name, plan] : plans) {
                // A bundle with nothing in it still needs an entry to be a readable archive.
                if (plan.entries.empty())
                    plan.entries.push_back({"empty.txt", std::vector<std::uint8_t>(), false});
                if (platform::Status written = BundleWriter::Write(options->output / name, plan.entries);
                    !written)
                    throw PackError(written.message());
                manifest.elements.push_back(plan.element);
                // This is the counter again; the Status of the same name went out of scope with
                // the if above.
                ++written;
            }
            // Built once each element has its names and dependencies, and written last: a bundle
            // that fails to write throws before the manifest is replaced. The manifest bundle does
            // not list itself.
            const std::string json = manifest.ToJson();
            if (platform::Status written =
                    BundleWriter::Write(options->output / "manifest.bundle",
                                        {{Manifest::kManifestAssetName,
                                          std::vector<std::uint8_t>(json.begin(), json.end()), true}});
                !written)
                throw PackError(written.message());
            std::cout << "wrote " << written << " bundles and manifest.bundle -> " << options->output.string()
                      << "\n";
            context.exitCode = 0;
        });
    }};
