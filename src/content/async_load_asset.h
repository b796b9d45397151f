#pragma once
// Waits for one asset: done at once when it was cached, else when its bundle loader is done, and then
// answers the cached object (none for assets the bundle cache does not keep).
#include <memory>
#include <string>

#include "content/async_load_operation.h"

namespace platform {
class BundleAsset;
}

namespace Keel {

class ResourceAssetBundle;
class AsyncLoadBundle;

class AsyncLoadAsset : public AsyncLoadOperation {
public:
    std::string assetName;
    ResourceAssetBundle* manager = nullptr;
    AsyncLoadBundle* assetbundleLoader = nullptr;
    bool isOver = false;

    static AsyncLoadAsset* Get();
    static void Recycle(AsyncLoadAsset* loader);
    static OperationPool<AsyncLoadAsset>& Pool();

    // Done at once with a cached asset.
    void Make(ResourceAssetBundle* owner, const std::string& name,
              std::shared_ptr<platform::BundleAsset> cached);
    // Waits on a bundle loader.
    void Make(ResourceAssetBundle* owner, const std::string& name, AsyncLoadBundle* loader);
    // The asset once done; none while loading or when it was not cached. The operation holds it until
    // it is disposed, so it stays valid after the backend's cache is emptied.
    platform::Object* asset() const;

    void Update() override;
    bool IsDone() override { return isOver || !manager; }
    float Progress() override;
    void Dispose() override;

private:
    std::shared_ptr<platform::BundleAsset> m_Asset;
};

}  // namespace Keel
