/*
 * Parses the list of bundles shipped with the application and answers lookups from key to expanded
 * id. FromJson only fills the fields and locations; MakeMap then builds the map that Contains and
 * GetInternalId read, so before it they find nothing. After a change to locations, MakeMap must
 * run again.
 */
#include "content/local_asset_bundle_map.h"

#include <nlohmann/json.hpp>

#include "platform/content/content_system.h"
#include "platform/core/log.h"
#include "platform/json/json_reader.h"
#include "platform/reflect/type_builder.h"

namespace {

// A missing or null key gives an empty text, while a value of another type throws. FromJson
// catches that and turns it into its error: {"version": 5} fails with "version" is not a text.
std::string TextOf(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return {};
    if (!it->is_string()) throw std::invalid_argument(std::string("\"") + key + "\" is not a text");
    return it->get<std::string>();
}

}  // namespace

std::optional<LocalAssetBundleMap> LocalAssetBundleMap::FromJson(std::string_view json, std::string* error) {
    platform::JsonReader::Error jsonError;
    const auto parsed = platform::JsonReader::Parse<nlohmann::json>(json, &jsonError);
    if (!parsed) {
        if (error) *error = "invalid JSON at " + jsonError.ToString();
        return std::nullopt;
    }
    try {
        const nlohmann::json& root = *parsed;
        if (!root.is_object()) throw std::invalid_argument("not a JSON object");
        // Filled as a local, so a failure halfway through the locations returns no partly filled
        // map.
        LocalAssetBundleMap map;
        map.version = TextOf(root, "version");
        map.buildnum = TextOf(root, "buildnum");
        if (auto it = root.find("locations"); it != root.end() && !it->is_null()) {
            if (!it->is_array()) throw std::invalid_argument("\"locations\" is not an array");
            for (const auto& entry : *it) {
                if (!entry.is_object()) throw std::invalid_argument("a location is not an object");
                map.locations.push_back({TextOf(entry, "PrimaryKey"), TextOf(entry, "InternalId")});
            }
        }
        return map;
    } catch (const std::invalid_argument& e) {
        if (error) *error = e.what();
        // The JSON library's exceptions do not derive from std::invalid_argument, so they need
        // their own handler.
        return std::nullopt;
    } catch (const nlohmann::json::exception& e) {
        if (error) *error = platform::JsonReader::Reason(e);
        return std::nullopt;
    }
}

void LocalAssetBundleMap::MakeMap(const platform::ContentSystem* content) {
    if (!content) content = platform::ContentSystem::Current();
    m_Maps.clear();
    for (const LocalResource& l : locations) {
        // Placeholders are expanded once, here; a later change in what they stand for reaches the
        // map only through another MakeMap.
        std::string id = content ? content->ExpandPlaceholders(l.InternalId) : l.InternalId;
        // emplace leaves an existing entry alone: for a→X followed by a→Y, the key a answers X and
        // the second entry is only logged.
        if (!m_Maps.emplace(l.PrimaryKey, std::move(id)).second)
            platform::Log::Warning("LocalAssetBundleMap: the key " + l.PrimaryKey +
                                   " is listed twice; the first entry is used");
    }
}

// The map's std::less<> comparator lets a string_view be looked up without building a std::string.
bool LocalAssetBundleMap::Contains(std::string_view key) const {
    return m_Maps.find(key) != m_Maps.end();
}

std::optional<std::string> LocalAssetBundleMap::GetInternalId(std::string_view key) const {
    auto it = m_Maps.find(key);
    if (it == m_Maps.end()) return std::nullopt;
    // Returned as a copy, so it outlives the next MakeMap.
    return it->second;
}

void RegisterLocalAssetBundleMapTypes() {
    using namespace platform;
    Register<LocalAssetBundleMap::LocalResource>("LocalResource")
        .Doc("A bundle inside the application: its primary key and where it lies.")
        .Constructor<>()
        .Field("PrimaryKey", &LocalAssetBundleMap::LocalResource::PrimaryKey)
        .Field("InternalId", &LocalAssetBundleMap::LocalResource::InternalId);
    // Scripts get MakeMap without its parameter, so from there it uses the current content system.
    Register<LocalAssetBundleMap>("LocalAssetBundleMap")
        .Doc("The bundles that ship inside the application (the built-in resource \"assetbundlemap\").")
        .Constructor<>()
        .Field("version", &LocalAssetBundleMap::version)
        .Field("buildnum", &LocalAssetBundleMap::buildnum)
        .Field("locations", &LocalAssetBundleMap::locations)
        .Method("MakeMap", [](LocalAssetBundleMap& m) { m.MakeMap(); })
        .Method("Contains",
                [](const LocalAssetBundleMap& m, const std::string& key) { return m.Contains(key); }, {"key"})
        .Method("GetInternalId",
                [](const LocalAssetBundleMap& m, const std::string& key) { return m.GetInternalId(key); },
                {"key"});
}
