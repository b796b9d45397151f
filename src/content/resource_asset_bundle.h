#pragma once
// The asset-bundle backend: loads content from bundle files without the content catalog. The manifest
// says which bundle holds which asset and what each bundle needs; files are looked up in the patch folder
// first, then among the application's bundles. Reads are queued with at most five in flight, bundles are
// reference-counted, and the assets of a finished bundle are cached by name before the bundle is unloaded
// again. Scripts come from the script bundle. Everything advances in OnUpdate, which the owner calls every
// frame; the component does nothing on its own.
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "content/manifest.h"
#include "content/resource_base.h"
#include "platform/content/asset_bundle.h"
#include "platform/core/behaviour.h"

class AsyncLoadRequest;

namespace Keel {

class AsyncLoadBundle;
class AsyncLoadAsset;

class ResourceAssetBundle : public platform::Behaviour, public ResourceBase {
public:
    static constexpr const char* BundleConfigName = "AssetBundleConfig";
    static constexpr const char* BundleExtensionName = "bundle";
    static constexpr const char* BundleFolderName = "Content";
    static constexpr const char* BUNDLE_EXTENSION_NAME = "bundle";
    static constexpr const char* ASSETBUNDLE_EDITOR_FOLDER = "";
    static constexpr const char* SCRIPT_BUNDLE_NAME = "content_luascript.bundle";
    static constexpr int kMaxConcurrentReads = 5;

    ResourceAssetBundle();
    ~ResourceAssetBundle() override;
    // Copies (Instantiate) start empty: loads and bundles belong to one backend.
    ResourceAssetBundle& operator=(const ResourceAssetBundle& o) {
        Behaviour::operator=(o);
        return *this;
    }

    platform::Routine Load() override;
    platform::Routine Cleanup() override;
    void OnUpdate() override;
    platform::Routine OnLoadAsset(std::string file, std::string type, LuaHandleLoadAsset callback) override;
    // Not implemented by this backend: throws std::logic_error.
    platform::Routine OnLoadAsset(std::string file, LuaHandleLoadAssets callback) override;
    std::optional<std::vector<std::uint8_t>> OnLoadScript(const std::string& file, int& length) override;

    AsyncLoadAsset* LoadAsset(const std::string& assetPath);
    AsyncLoadAsset* LoadAsset(const std::string& assetName, const std::string& bundleName);
    AsyncLoadBundle* LoadBundle(const std::string& bundleName);
    bool CreateBundleRequest(const std::string& bundleName);
    AsyncLoadRequest* LoadBundleRequest(const std::string& bundleName);
    int IncreaseUsage(const std::string& bundleName);
    int DecreaseUsage(const std::string& bundleName, bool unloadAllLoadedObjects, bool unloadDependencies);
    bool UnloadBundle(const std::string& bundleName, bool unloadAllLoadedObjects, bool unloadDependencies);
    void CacheBundleAssetObjects(const std::string& bundleName);
    std::shared_ptr<platform::BundleAsset> GetAssetObject(const std::string& assetName) const;
    bool isHaveBundle(const std::string& bundleName) const;
    platform::AssetBundle* GetAssetBundle(const std::string& bundleName) const;
    AsyncLoadRequest* GetBundleRequest(const std::string& bundleName) const;

    const Manifest* manifest() const { return m_Manifest.get(); }
    // State, for tests and diagnostics.
    int Usage(const std::string& bundleName) const;
    std::size_t StartedRequestCount() const { return bundleRequesting_.size(); }
    std::size_t QueuedRequestCount() const { return bundleRequestsQueue_.size(); }
    std::size_t CachedAssetCount() const { return assetObjects_.size(); }
    std::size_t LoadedBundleCount() const { return assetBundles_.size(); }
    bool IsResident(const std::string& bundleName) const {
        return assetbundleResident_.count(bundleName) != 0;
    }

private:
    // Loads an asset name from a bundle whose entries are named either by asset name or by asset path.
    static std::shared_ptr<platform::BundleAsset> LoadFromBundle(platform::AssetBundle& bundle,
                                                                 const std::string& assetName,
                                                                 std::optional<platform::ResourceType> type);
    std::vector<std::string> DependenciesOf(const std::string& bundleName) const;

    std::unique_ptr<Manifest> m_Manifest;
    std::map<std::string, std::shared_ptr<platform::BundleAsset>> assetObjects_;
    std::map<std::string, std::unique_ptr<platform::AssetBundle>> assetBundles_;
    std::map<std::string, int> bundleUsages_;
    std::vector<AsyncLoadAsset*> assetLoaders_;
    std::vector<AsyncLoadBundle*> bundleLoaders_;
    std::map<std::string, AsyncLoadRequest*> bundleRequests_;
    std::deque<AsyncLoadRequest*> bundleRequestsQueue_;
    std::vector<AsyncLoadRequest*> bundleRequesting_;
    const std::set<std::string> assetbundleResident_{"content_font.bundle", "content_shaders.bundle",
                                                     SCRIPT_BUNDLE_NAME};
};

}  // namespace Keel
