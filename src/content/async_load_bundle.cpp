/*
 * Tracks the arrival of a bundle and its dependencies by polling the manager's bundle map. Make
 * lists the names not there yet; Update strikes off those that have arrived and, once the list is
 * empty, marks the operation over and has the manager cache the bundle's assets. Even when nothing
 * was missing, that last step takes one Update after Make.
 */
#include "content/async_load_bundle.h"

#include "content/async_load_request.h"
#include "content/resource_asset_bundle.h"
#include "platform/reflect/type_builder.h"

namespace Keel {

OperationPool<AsyncLoadBundle>& AsyncLoadBundle::Pool() {
    static OperationPool<AsyncLoadBundle> pool;
    return pool;
}

AsyncLoadBundle* AsyncLoadBundle::Get() {
    return Pool().Get();
}

void AsyncLoadBundle::Recycle(AsyncLoadBundle* loader) {
    Pool().Recycle(loader);
}

void AsyncLoadBundle::Make(ResourceAssetBundle* owner, const std::string& name,
                           const std::vector<std::string>& dependencies) {
    manager = owner;
    bundleName = name;
    assetbundle = nullptr;
    isOver = false;
    waitingList.clear();
    if (manager->isHaveBundle(name))
        assetbundle = manager->GetAssetBundle(name);
    else
        waitingList.push_back(name);
    for (const std::string& dep : dependencies)
        if (!manager->isHaveBundle(dep)) waitingList.push_back(dep);
    // Kept as the fixed total for Progress, since waitingList shrinks.
    waitingCount = static_cast<int>(waitingList.size());
}

void AsyncLoadBundle::Update() {
    if (isOver || !manager) return;
    // Runs from the back so that an erase shifts only entries already visited. The name refers
    // into the list and must not be used after the erase.
    for (std::size_t i = waitingList.size(); i-- > 0;) {
        const std::string& name = waitingList[i];
        if (!manager->isHaveBundle(name)) continue;
        if (name == bundleName) assetbundle = manager->GetAssetBundle(name);
        waitingList.erase(waitingList.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (!waitingList.empty()) return;
    isOver = true;
    manager->CacheBundleAssetObjects(bundleName);
}

float AsyncLoadBundle::Progress() {
    if (isOver) return 1.0f;
    if (waitingCount <= 0) return 0.0f;
    const float count = static_cast<float>(waitingCount);
    float progress = static_cast<float>(waitingCount - static_cast<int>(waitingList.size())) / count;
    // A waiting name without a request counts as fully read. With 4 names at the start and 2 left,
    // one request at 0.5 and one name without a request, the result is 2/4 + 0.5/4 + 1/4 = 0.875.
    for (const std::string& name : waitingList) {
        AsyncLoadRequest* request = manager ? manager->GetBundleRequest(name) : nullptr;
        progress += (request ? request->Progress() : 1.0f) / count;
    }
    return progress;
}

void AsyncLoadBundle::Dispose() {
    waitingList.clear();
    bundleName.clear();
    assetbundle = nullptr;
    manager = nullptr;
    Recycle(this);
}

}  // namespace Keel

void RegisterAsyncLoadBundleTypes() {
    using namespace platform;
    Register<Keel::AsyncLoadBundle>("Keel.AsyncLoadBundle")
        .Base<AsyncLoadOperation>()
        .Doc("Waits for a bundle and its dependencies.")
        .Field("bundleName", &Keel::AsyncLoadBundle::bundleName)
        .Field("waitingList", &Keel::AsyncLoadBundle::waitingList)
        .Field("waitingCount", &Keel::AsyncLoadBundle::waitingCount)
        .Field("isOver", &Keel::AsyncLoadBundle::isOver)
        .Property("assetbundle", [](Keel::AsyncLoadBundle& l) { return l.assetbundle; })
        .Property("manager", [](Keel::AsyncLoadBundle& l) { return l.manager; });
}
