#pragma once
// Which bundle holds which asset, and which bundles each bundle needs. Stored as "Assets/Manifest.asset"
// (JSON) inside "manifest.bundle". Asset names are full lower-case names under the content prefix
// ("assets/content/ui/shop.png"); asset paths are the same without the prefix ("ui/shop.png").
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/object.h"

namespace platform {
class AssetBundle;
}

class Manifest : public platform::Object {
public:
    struct ElementInfo {
        std::string name;
        std::vector<std::string> assetNames;
        std::vector<std::string> dependencies;
    };

    static constexpr const char* AssetNamePrefix = "assets/content/";
    static constexpr const char* kManifestAssetName = "Assets/Manifest.asset";

    std::vector<ElementInfo> elements;

    // Reads "Assets/Manifest.asset" from the bundle and initialises it; none (logged) when the bundle is
    // none or holds no readable manifest.
    static std::unique_ptr<Manifest> LoadFromAssetBundle(platform::AssetBundle* bundle);
    // The manifest of a JSON text {"elements":[{"name","assetNames","dependencies"}]}; none and *error
    // when the text is not of that form.
    static std::unique_ptr<Manifest> FromJson(std::string_view text, std::string* error);
    std::string ToJson() const;

    // Builds the bundle and asset maps from `elements`. A repeated bundle or asset name keeps its first
    // element and is logged.
    void Initialize();
    bool AssetPathMapping(const std::string& assetPath, std::string& bundleName,
                          std::string& assetName) const;
    std::vector<std::string> GetAllAssetNames(const std::string& bundleName) const;
    std::vector<std::string> GetAllDependencies(const std::string& bundleName) const;

    static std::string AssetPath2AssetName(std::string_view path);
    static std::string AssetName2AssetPath(std::string_view name);

private:
    const ElementInfo* FindBundle(const std::string& bundleName) const;

    std::map<std::string, std::size_t, std::less<>> bundleMapping;
    std::map<std::string, std::size_t, std::less<>> assetMapping;
};
