#pragma once
// The content catalog system: catalogs and their locators (CatalogRegistry), the bundle cache and its
// downloads (BundleStore), and the loading of assets by key (AssetLoader), behind one face. Everything runs
// on the main thread; operations complete from Pump(), which the frame loop calls among the platform pumps
// (after the HTTP facility's).
//
// Folders: the built-in catalog is <app data>/Content/catalog.json with its bundles beside it, built-in
// resources lie in <app data>/Resources, the cache in <persistent data>/ContentCache.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/content/asset_loader.h"
#include "platform/content/bundle_cache.h"
#include "platform/content/bundle_downloader.h"
#include "platform/content/bundle_store.h"
#include "platform/content/catalog_registry.h"
#include "platform/content/deferred_calls.h"
#include "platform/content/placeholders.h"
#include "platform/content/resource_location.h"
#include "platform/content/resource_locator.h"
#include "platform/core/async_operation.h"
#include "platform/core/scene_manager.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector3.h"

namespace platform {

class HttpClient;
class ContentBundle;
class World;
class Object;
class Scene;
class SceneObject;
class Transform;
class TextAsset;
class Texture2D;
class Sprite;
class SpriteAtlas;
class Material;
class AudioClip;
class VideoClip;
class SkeletonDataAsset;
class AnimatorController;

// The catalog type each asset class is loaded from.
template <class T>
struct ContentAssetType;
template <>
struct ContentAssetType<TextAsset> {
    static constexpr ResourceType value = ResourceType::TextAsset;
};
template <>
struct ContentAssetType<Texture2D> {
    static constexpr ResourceType value = ResourceType::Texture;
};
template <>
struct ContentAssetType<Sprite> {
    static constexpr ResourceType value = ResourceType::Sprite;
};
template <>
struct ContentAssetType<SpriteAtlas> {
    static constexpr ResourceType value = ResourceType::SpriteAtlas;
};
template <>
struct ContentAssetType<Material> {
    static constexpr ResourceType value = ResourceType::Material;
};
template <>
struct ContentAssetType<AudioClip> {
    static constexpr ResourceType value = ResourceType::AudioClip;
};
template <>
struct ContentAssetType<VideoClip> {
    static constexpr ResourceType value = ResourceType::VideoClip;
};
template <>
struct ContentAssetType<SkeletonDataAsset> {
    static constexpr ResourceType value = ResourceType::SkeletonData;
};
template <>
struct ContentAssetType<AnimatorController> {
    static constexpr ResourceType value = ResourceType::AnimatorController;
};
template <>
struct ContentAssetType<SceneObject> {
    static constexpr ResourceType value = ResourceType::Template;
};

struct ContentSystemOptions {
    std::filesystem::path appDataPath;
    std::filesystem::path persistentDataPath;
    // Bundles downloaded at once.
    int maxConcurrentDownloads = 4;
};

class ContentSystem {
public:
    using LocationIdTransform = CatalogRegistry::LocationIdTransform;
    static constexpr const char* kBuiltinLocatorId = CatalogRegistry::kBuiltinLocatorId;

    ContentSystem(HttpClient& http, ContentSystemOptions options);
    ~ContentSystem();
    ContentSystem(const ContentSystem&) = delete;
    ContentSystem& operator=(const ContentSystem&) = delete;

    // The instance the engine's users reach: the first system made, or the one set here. Scene files
    // resolve their asset references through it.
    static ContentSystem* Current();
    static void SetCurrent(ContentSystem* system);

    // Registers the newest catalog of the cache whose bundles are all there (a completed update), else
    // the built-in catalog. Completes at once; a damaged cached catalog is skipped and logged.
    AsyncOperation<void> Initialize();
    bool IsInitialized() const { return m_Initialized; }

    // The hook sees every location whose id is about to be used (bundles when read or downloaded) and
    // returns the id to use; none installed means each location's own id.
    void SetLocationIdTransform(LocationIdTransform transform) {
        m_Catalogs.SetLocationIdTransform(std::move(transform));
    }
    std::string TransformLocationId(const ResourceLocation& location) const {
        return m_Catalogs.TransformLocationId(location);
    }
    Placeholders& PlaceholderValues() { return m_Catalogs.PlaceholderValues(); }
    std::string ExpandPlaceholders(std::string_view id) const {
        return m_Catalogs.PlaceholderValues().Expand(id);
    }

    // Locators in registration order (later ones are searched last).
    const std::vector<std::shared_ptr<ResourceLocator>>& Locators() const { return m_Catalogs.Locators(); }
    std::shared_ptr<ResourceLocator> FindLocator(std::string_view locatorId) const;
    void RemoveAllLocators();
    void RemoveLocator(std::string_view locatorId);

    // Reads a catalog (http(s):// or file:// URL, or a local path), keeps a copy in the cache and
    // registers its locator in place of one with the same id. The handle is not released automatically.
    AsyncOperation<std::shared_ptr<ResourceLocator>> LoadContentCatalog(const std::string& url);
    std::optional<ResourceLocatorInfo> GetLocatorInfo(std::string_view locatorId) const;

    // Ids of the locators whose catalog changed on the server (its hash file differs from ours).
    AsyncOperation<std::vector<std::string>> CheckForCatalogUpdates();
    // Reloads the given catalogs (all that can update when empty) and answers with the new locators.
    AsyncOperation<std::vector<std::shared_ptr<ResourceLocator>>> UpdateCatalogs(
        std::vector<std::string> ids = {});

    // Bytes to download for everything the keys depend on: the sizes of the bundles that are neither
    // local nor cached with the right hash. Completes before it returns.
    AsyncOperation<std::int64_t> GetDownloadSize(const std::vector<std::string>& keys);
    // Downloads every bundle that every location of every key needs, as one union.
    AsyncOperation<void> DownloadDependencies(const std::vector<std::string>& keys);
    // Bytes and fraction of a download operation (final figures once done, zeros for other handles).
    DownloadProgress GetDownloadStatus(const AsyncOperationBase& download) const;

    // Deletes cached bundles and catalogs that neither a registered locator nor the catalog activated at
    // start-up refers to. Answers with the number of files removed.
    AsyncOperation<int> CleanBundleCache();
    // Deletes the whole cache (downloads in progress are abandoned); a failure is logged as well.
    Status ClearCache();

    // Locations of a key over all locators (of one type, or all).
    std::vector<LocationPtr> Locate(std::string_view key,
                                    std::optional<ResourceType> type = std::nullopt) const;
    std::vector<LocationPtr> LocationsByLabel(std::string_view label,
                                              std::optional<ResourceType> type = std::nullopt) const {
        return Locate(label, type);
    }

    // Built-in resources in <app data>/Resources, by name without extension ("assetbundlemap").
    std::optional<std::filesystem::path> FindBuiltinResource(std::string_view name) const;
    std::optional<std::string> LoadBuiltinText(std::string_view name) const;

    // Opens the bundle behind a location, downloading it into the cache first when needed. A cached copy
    // is hashed again the first time it is opened in a process; one that no longer matches is deleted
    // and downloaded anew. The bundle stays open while anyone holds it.
    AsyncOperation<std::shared_ptr<ContentBundle>> OpenBundle(const LocationPtr& bundle);

    // ---- assets -------------------------------------------------------------------------------------
    // Each successful load holds the asset once; Release lets go of one hold. Assets nobody holds stay
    // in memory until UnloadUnusedAssets, so loading them again is immediate.
    AsyncOperation<Object*> LoadAssetAsync(const std::string& key, ResourceType type);
    template <class T>
    AsyncOperation<T*> LoadAssetAsync(const std::string& key);
    // Every location of the type under every key, as one union; perObject runs for each asset as it
    // loads. Fails (holding nothing) when a key has no such location or any load fails.
    AsyncOperation<std::vector<Object*>> LoadAssetsAsync(const std::vector<std::string>& keys,
                                                         ResourceType type,
                                                         std::function<void(Object*)> perObject = {});
    template <class T>
    AsyncOperation<std::vector<T*>> LoadAssetsAsync(const std::vector<std::string>& keys,
                                                    std::function<void(T*)> perObject = {});
    bool Release(Object* asset);
    // Instantiates the template under `parent` at the position and rotation; a tracked instance holds
    // its template until ReleaseInstance destroys it.
    AsyncOperation<SceneObject*> InstantiateAsync(const std::string& key, const Vector3& position,
                                                  const Quaternion& rotation, Transform* parent = nullptr,
                                                  bool trackHandle = true);
    // Destroys an instance made by InstantiateAsync; false for any other object.
    bool ReleaseInstance(SceneObject* instance);
    // Destroys the assets that nothing holds and closes the bundles they came from.
    int UnloadUnusedAssets();
    std::size_t LoadedAssetCount() const { return m_Assets.LoadedAssetCount(); }
    int HoldCount(const Object* asset) const;

    // Loads a scene of the catalog (by key) through the engine's scene loads. With activateOnLoad false
    // the operation completes when the scene is ready and waits for SceneInstance::ActivateAsync.
    AsyncOperation<SceneInstance> LoadSceneAsync(const std::string& key,
                                                 LoadSceneMode mode = LoadSceneMode::Single,
                                                 bool activateOnLoad = true, int priority = 100);

    // Built-in resources as assets, loaded once and kept for the life of the system.
    Object* LoadBuiltinAsset(std::string_view name, ResourceType type);
    template <class T>
    T* LoadBuiltin(std::string_view name) {
        return static_cast<T*>(LoadBuiltinAsset(name, ContentAssetType<T>::value));
    }

    // Scene files are read through scene_io unless replaced here.
    void SetSceneFileReaders(TemplateFileReader templates, SceneFileReader scenes);
    // Answers a scene file's reference to an asset by address, at once: the asset when its bundle is
    // already here (open, cached or local), else a built-in resource of that name, else null. The asset
    // stays held for as long as the system lives, as templates and scenes keep referring to it.
    Object* ResolveAssetNow(const std::string& address, std::optional<ResourceType> type);

    void Pump();
    // Pumps this system in the world's pumps phase every frame until Detach() or the end of the world.
    void AttachTo(World& world);
    void Detach();
    // Frees every asset and forgets every instance (for shutdown and tests).
    void UnloadAll();

    BundleCache& Cache() { return m_Cache; }
    const ContentSystemOptions& Options() const { return m_Options; }
    void SetMaxConcurrentDownloads(int count) { m_Bundles.SetMaxConcurrentDownloads(count); }
    std::size_t ActiveBundleTransfers() const { return m_Bundles.ActiveBundleTransfers(); }

private:
    ContentSystemOptions m_Options;
    BundleCache m_Cache;
    DeferredCalls m_Deferred;
    CatalogRegistry m_Catalogs;
    BundleStore m_Bundles;
    AssetLoader m_Assets;
    bool m_Initialized = false;
    World* m_World = nullptr;
    std::uint64_t m_PumpHook = 0;
};

template <class T>
AsyncOperation<T*> ContentSystem::LoadAssetAsync(const std::string& key) {
    auto typed = AsyncOperation<T*>::Create("LoadAssetAsync " + key);
    LoadAssetAsync(key, ContentAssetType<T>::value)
        .Completed([typed](const AsyncOperation<Object*>& op) mutable {
            if (op.Status() == AsyncOperationStatus::Succeeded)
                typed.Succeed(static_cast<T*>(op.Result()));
            else
                typed.Fail(op.error());
        });
    return typed;
}

template <class T>
AsyncOperation<std::vector<T*>> ContentSystem::LoadAssetsAsync(const std::vector<std::string>& keys,
                                                               std::function<void(T*)> perObject) {
    auto typed = AsyncOperation<std::vector<T*>>::Create("LoadAssetsAsync");
    std::function<void(Object*)> each;
    if (perObject) each = [perObject](Object* o) { perObject(static_cast<T*>(o)); };
    LoadAssetsAsync(keys, ContentAssetType<T>::value, std::move(each))
        .Completed([typed](const AsyncOperation<std::vector<Object*>>& op) mutable {
            if (op.Status() != AsyncOperationStatus::Succeeded) {
                typed.Fail(op.error());
                return;
            }
            std::vector<T*> out;
            out.reserve(op.Result().size());
            for (Object* o : op.Result()) out.push_back(static_cast<T*>(o));
            typed.Succeed(std::move(out));
        });
    return typed;
}

}  // namespace platform
