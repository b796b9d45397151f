/*
 * Waits for one asset and hands it out through a pooled operation. One Make starts it finished,
 * with an asset already held; the other starts it pending on a bundle loader. Update polls that
 * loader and, once it is done, asks the manager for the asset and disposes the loader. Get must be
 * followed by a Make, because Dispose leaves a spare without a manager, which IsDone counts as
 * done.
 */
#include "content/async_load_asset.h"

#include "content/async_load_bundle.h"
#include "content/resource_asset_bundle.h"
#include "platform/reflect/type_builder.h"

namespace Keel {

OperationPool<AsyncLoadAsset>& AsyncLoadAsset::Pool() {
    static OperationPool<AsyncLoadAsset> pool;
    return pool;
}

AsyncLoadAsset* AsyncLoadAsset::Get() {
    return Pool().Get();
}

void AsyncLoadAsset::Recycle(AsyncLoadAsset* loader) {
    Pool().Recycle(loader);
}

void AsyncLoadAsset::Make(ResourceAssetBundle* owner, const std::string& name,
                          std::shared_ptr<platform::BundleAsset> cached) {
    manager = owner;
    assetName = name;
    assetbundleLoader = nullptr;
    m_Asset = std::move(cached);
    isOver = true;
}

void AsyncLoadAsset::Make(ResourceAssetBundle* owner, const std::string& name, AsyncLoadBundle* loader) {
    manager = owner;
    assetName = name;
    assetbundleLoader = loader;
    m_Asset.reset();
    isOver = false;
}

platform::Object* AsyncLoadAsset::asset() const {
    return m_Asset ? m_Asset->object() : nullptr;
}

void AsyncLoadAsset::Update() {
    if (IsDone()) return;
    // A null loader counts as finished, so the asset is then looked up on the first Update.
    isOver = !assetbundleLoader || assetbundleLoader->IsDone();
    if (!isOver) return;
    m_Asset = manager->GetAssetObject(assetName);
    // The field is emptied before Dispose returns the loader to its pool, so no pointer to a
    // reusable spare stays here.
    if (assetbundleLoader) std::exchange(assetbundleLoader, nullptr)->Dispose();
}

float AsyncLoadAsset::Progress() {
    if (IsDone()) return 1.0f;
    return assetbundleLoader ? assetbundleLoader->Progress() : 0.0f;
}

void AsyncLoadAsset::Dispose() {
    isOver = true;
    assetName.clear();
    manager = nullptr;
    assetbundleLoader = nullptr;
    // Without this reset a spare in the pool would keep its last asset alive.
    m_Asset.reset();
    Recycle(this);
}

}  // namespace Keel

void RegisterAsyncLoadAssetTypes() {
    using namespace platform;
    Register<Keel::AsyncLoadAsset>("Keel.AsyncLoadAsset")
        .Base<AsyncLoadOperation>()
        .Doc("Waits for one asset of the asset-bundle backend; dispose it when done with it.")
        .Field("assetName", &Keel::AsyncLoadAsset::assetName)
        .Field("isOver", &Keel::AsyncLoadAsset::isOver)
        .Property("asset", &Keel::AsyncLoadAsset::asset)
        .Property("manager", [](Keel::AsyncLoadAsset& l) { return l.manager; })
        .Property("assetbundleLoader", [](Keel::AsyncLoadAsset& l) { return l.assetbundleLoader; });
}
