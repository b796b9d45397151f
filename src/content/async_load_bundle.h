#pragma once
// Waits until a bundle and the dependencies that were missing at the start are in the backend's bundle
// map, then caches the bundle's assets.
#include <string>
#include <vector>

#include "content/async_load_operation.h"

namespace platform {
class AssetBundle;
}

namespace Keel {

class ResourceAssetBundle;

class AsyncLoadBundle : public AsyncLoadOperation {
public:
    std::string bundleName;
    platform::AssetBundle* assetbundle = nullptr;  // borrowed from the manager's bundle map
    ResourceAssetBundle* manager = nullptr;
    std::vector<std::string> waitingList;
    int waitingCount = 0;
    bool isOver = false;

    static AsyncLoadBundle* Get();
    static void Recycle(AsyncLoadBundle* loader);
    static OperationPool<AsyncLoadBundle>& Pool();

    void Make(ResourceAssetBundle* owner, const std::string& name,
              const std::vector<std::string>& dependencies);
    void Update() override;
    bool IsDone() override { return isOver; }
    float Progress() override;
    void Dispose() override;
};

}  // namespace Keel
