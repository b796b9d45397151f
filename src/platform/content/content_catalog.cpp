#include "platform/content/content_catalog.h"

#include <nlohmann/json.hpp>
#include <unordered_map>
#include <unordered_set>

#include "platform/content/content_paths.h"
#include "platform/json/json_reader.h"

namespace platform {

namespace {

using Json = nlohmann::json;

struct TypeName {
    ResourceType type;
    const char* name;
};
constexpr TypeName kTypeNames[] = {
    {ResourceType::Bundle, "Bundle"},
    {ResourceType::TextAsset, "TextAsset"},
    {ResourceType::Template, "Template"},
    {ResourceType::Scene, "Scene"},
    {ResourceType::Texture, "Texture"},
    {ResourceType::Sprite, "Sprite"},
    {ResourceType::SpriteAtlas, "SpriteAtlas"},
    {ResourceType::Material, "Material"},
    {ResourceType::AudioClip, "AudioClip"},
    {ResourceType::VideoClip, "VideoClip"},
    {ResourceType::SkeletonData, "SkeletonData"},
};

std::string Field(std::string_view array, std::size_t index, std::string_view name) {
    std::string s(array);
    s += '[';
    s += std::to_string(index);
    s += "].";
    s += name;
    return s;
}

// Shared by Parse (on the JSON's values) and Validate (on a catalog built in memory).
class Checker {
public:
    std::string error;

    bool Fail(std::string message) {
        if (error.empty()) error = "catalog: " + std::move(message);
        return false;
    }

    bool Bundle(const CatalogBundle& b, std::size_t i) {
        if (!IsValidBundleName(b.name))
            return Fail(Field("bundles", i, "name") + ": \"" + b.name +
                        "\" is not a valid bundle name (letters, digits, '.', '_', '-'; no path)");
        if (!m_Bundles.insert(b.name).second)
            return Fail(Field("bundles", i, "name") + ": bundle \"" + b.name + "\" is listed twice");
        if (!IsSha256Hex(b.sha256))
            return Fail(Field("bundles", i, "sha256") + ": expected 64 hexadecimal characters");
        if (b.loadPath.empty()) return Fail(Field("bundles", i, "loadPath") + ": empty");
        if (!HasUrlScheme(b.loadPath) && b.loadPath.front() != '{' && !IsSafeRelativePath(b.loadPath))
            return Fail(Field("bundles", i, "loadPath") + ": \"" + b.loadPath +
                        "\" must be a URL, start with a placeholder or be a relative path without \"..\"");
        return true;
    }

    bool Location(const CatalogLocation& l, std::size_t i) {
        if (l.key.empty()) return Fail(Field("locations", i, "key") + ": empty");
        if (l.type == ResourceType::Bundle)
            return Fail(Field("locations", i, "type") + ": bundles are listed under \"bundles\"");
        if (!m_Bundles.count(l.bundle))
            return Fail(Field("locations", i, "bundle") + ": unknown bundle \"" + l.bundle + "\"");
        if (!IsSafeRelativePath(l.entry))
            return Fail(Field("locations", i, "entry") + ": \"" + l.entry +
                        "\" is not a relative path inside the bundle");
        for (const auto& label : l.labels)
            if (label.empty()) return Fail(Field("locations", i, "labels") + ": empty label");
        for (const auto& dep : l.dependencies)
            if (!m_Bundles.count(dep))
                return Fail(Field("locations", i, "dependencies") + ": unknown bundle \"" + dep + "\"");
        return true;
    }

private:
    std::unordered_set<std::string_view> m_Bundles;
};

bool GetString(const Json& obj, const char* name, std::string& out, bool required, std::string_view where,
               Checker& check) {
    auto it = obj.find(name);
    if (it == obj.end()) {
        if (required) return check.Fail(std::string(where) + name + ": missing");
        return true;
    }
    if (!it->is_string()) return check.Fail(std::string(where) + name + ": expected a string");
    out = it->get_ref<const std::string&>();
    return true;
}

bool GetStringArray(const Json& obj, const char* name, std::vector<std::string>& out, std::string_view where,
                    Checker& check) {
    auto it = obj.find(name);
    if (it == obj.end()) return true;
    if (!it->is_array()) return check.Fail(std::string(where) + name + ": expected an array of strings");
    out.reserve(it->size());
    for (const auto& v : *it) {
        if (!v.is_string()) return check.Fail(std::string(where) + name + ": expected an array of strings");
        out.push_back(v.get_ref<const std::string&>());
    }
    return true;
}

std::string Where(std::string_view array, std::size_t i) {
    return std::string(array) + "[" + std::to_string(i) + "].";
}

}  // namespace

const char* ResourceTypeName(ResourceType type) {
    for (const auto& t : kTypeNames)
        if (t.type == type) return t.name;
    return "?";
}

std::optional<ResourceType> ParseResourceType(std::string_view name) {
    for (const auto& t : kTypeNames)
        if (name == t.name) return t.type;
    return std::nullopt;
}

bool IsSha256Hex(std::string_view text) {
    if (text.size() != 64) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::optional<ContentCatalog> ContentCatalog::Parse(std::string_view text, std::string* error) {
    Checker check;
    auto fail = [&]() -> std::optional<ContentCatalog> {
        if (error) *error = check.error;
        return std::nullopt;
    };
    JsonReader::Error jsonError;
    auto parsed = JsonReader::Parse<Json>(text, &jsonError);
    if (!parsed) {
        check.Fail("not valid JSON at " + jsonError.ToString());
        return fail();
    }
    const Json root = std::move(*parsed);
    if (!root.is_object()) {
        check.Fail("expected a JSON object");
        return fail();
    }
    ContentCatalog cat;
    auto fmt = root.find("format");
    if (fmt == root.end() || !fmt->is_number_integer()) {
        check.Fail("format: missing or not an integer");
        return fail();
    }
    if (fmt->get<std::int64_t>() != kFormat) {
        check.Fail("format: " + fmt->dump() + " is not supported (expected " + std::to_string(kFormat) + ")");
        return fail();
    }
    if (!GetString(root, "version", cat.version, true, "", check)) return fail();
    if (cat.version.empty()) {
        check.Fail("version: empty");
        return fail();
    }

    auto bundles = root.find("bundles");
    if (bundles == root.end() || !bundles->is_array()) {
        check.Fail("bundles: missing or not an array");
        return fail();
    }
    cat.bundles.reserve(bundles->size());
    std::size_t i = 0;
    for (const auto& jb : *bundles) {
        std::string where = Where("bundles", i);
        if (!jb.is_object()) {
            check.Fail(where.substr(0, where.size() - 1) + ": expected an object");
            return fail();
        }
        CatalogBundle& b = cat.bundles.emplace_back();
        if (!GetString(jb, "name", b.name, true, where, check)) return fail();
        auto size = jb.find("size");
        if (size == jb.end() || !size->is_number_integer() ||
            (!size->is_number_unsigned() && size->get<std::int64_t>() < 0)) {
            check.Fail(where + "size: missing or not a non-negative integer");
            return fail();
        }
        b.size = size->get<std::uint64_t>();
        if (!GetString(jb, "sha256", b.sha256, true, where, check)) return fail();
        for (char& c : b.sha256)
            if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
        if (!GetString(jb, "loadPath", b.loadPath, false, where, check)) return fail();
        if (jb.find("loadPath") == jb.end()) b.loadPath = b.name;
        if (!check.Bundle(b, i)) return fail();
        ++i;
    }

    auto locations = root.find("locations");
    if (locations == root.end() || !locations->is_array()) {
        check.Fail("locations: missing or not an array");
        return fail();
    }
    cat.locations.reserve(locations->size());
    i = 0;
    for (const auto& jl : *locations) {
        std::string where = Where("locations", i);
        if (!jl.is_object()) {
            check.Fail(where.substr(0, where.size() - 1) + ": expected an object");
            return fail();
        }
        CatalogLocation& l = cat.locations.emplace_back();
        if (!GetString(jl, "key", l.key, true, where, check)) return fail();
        std::string type;
        if (!GetString(jl, "type", type, true, where, check)) return fail();
        auto parsed = ParseResourceType(type);
        if (!parsed) {
            check.Fail(where + "type: unknown type \"" + type + "\"");
            return fail();
        }
        l.type = *parsed;
        if (!GetString(jl, "bundle", l.bundle, true, where, check)) return fail();
        if (!GetString(jl, "entry", l.entry, true, where, check)) return fail();
        if (!GetStringArray(jl, "labels", l.labels, where, check)) return fail();
        if (!GetStringArray(jl, "dependencies", l.dependencies, where, check)) return fail();
        if (!check.Location(l, i)) return fail();
        ++i;
    }
    return cat;
}

std::string ContentCatalog::Validate() const {
    Checker check;
    if (format != kFormat) check.Fail("format: " + std::to_string(format) + " is not supported");
    if (version.empty()) check.Fail("version: empty");
    for (std::size_t i = 0; i < bundles.size() && check.error.empty(); ++i) check.Bundle(bundles[i], i);
    for (std::size_t i = 0; i < locations.size() && check.error.empty(); ++i) check.Location(locations[i], i);
    return check.error;
}

std::string ContentCatalog::ToJson(int indent) const {
    Json root = Json::object();
    root["format"] = format;
    root["version"] = version;
    Json jb = Json::array();
    for (const auto& b : bundles)
        jb.push_back({{"name", b.name}, {"size", b.size}, {"sha256", b.sha256}, {"loadPath", b.loadPath}});
    root["bundles"] = std::move(jb);
    Json jl = Json::array();
    for (const auto& l : locations) {
        Json o = {
            {"key", l.key}, {"type", ResourceTypeName(l.type)}, {"bundle", l.bundle}, {"entry", l.entry}};
        if (!l.labels.empty()) o["labels"] = l.labels;
        if (!l.dependencies.empty()) o["dependencies"] = l.dependencies;
        jl.push_back(std::move(o));
    }
    root["locations"] = std::move(jl);
    return root.dump(indent);
}

}  // namespace platform
