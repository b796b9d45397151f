#pragma once
// One read of a bundle file, started by the backend when a read slot is free (at most five run at once).
// A cached read's bundle goes into the backend's bundle map; an uncached one is taken by its caller.
#include <filesystem>
#include <memory>
#include <string>

#include "content/async_load_operation.h"
#include "platform/content/asset_bundle.h"

class AsyncLoadRequest : public AsyncLoadOperation {
public:
    std::string bundlename;
    std::string bundlePath;
    bool needCache = false;
    bool isOver = false;
    std::unique_ptr<platform::AssetBundleCreateRequest> requester;
    std::unique_ptr<platform::AssetBundle> assetbundle;

    static AsyncLoadRequest* Get();
    static void Recycle(AsyncLoadRequest* request);
    static OperationPool<AsyncLoadRequest>& Pool();

    // "<persistent data>/Patch/<name>" when that file exists, else "<app data>/AssetBundles/<name>"; empty
    // for a name that is not a plain file name (a request for it is over at once, with no bundle).
    static std::string GetAssetBundleFilePath(const std::string& bundleName);

    void Make(const std::string& name, bool cache);
    // Begins the background read; a request whose read cannot begin is over at once.
    void Start();
    void Update() override;
    bool IsDone() override { return isOver; }
    float Progress() override;
    void Dispose() override;
};
