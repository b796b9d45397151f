#pragma once
// The bundles that ship inside the application: the built-in text resource "assetbundlemap", JSON of the
// shape {"version": "...", "buildnum": "...", "locations": [{"PrimaryKey": "...", "InternalId": "..."}]}.
// MakeMap expands each internal id through the content system, so the location-id transform can read
// those bundles from the application instead of downloading them.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class ContentSystem;
}

class LocalAssetBundleMap {
public:
    struct LocalResource {
        std::string PrimaryKey;
        std::string InternalId;
    };

    std::string version;
    std::string buildnum;
    std::vector<LocalResource> locations;

    // Null and *error for text that is not such an object (missing keys are empty).
    static std::optional<LocalAssetBundleMap> FromJson(std::string_view json, std::string* error = nullptr);

    // Rebuilds the map from `locations`, in order, expanding placeholders through `content` (the current
    // content system when null; ids stay as written without one). A repeated key keeps its first id.
    void MakeMap(const platform::ContentSystem* content = nullptr);
    bool Contains(std::string_view key) const;
    // The expanded id, or none.
    std::optional<std::string> GetInternalId(std::string_view key) const;
    std::size_t Count() const { return m_Maps.size(); }

private:
    std::map<std::string, std::string, std::less<>> m_Maps;
};
