#pragma once
// The assets of the catalogs: loading them out of their bundles with a hold count each, instances of
// templates, scenes through the engine's scene loads, built-in resources of <app data>/Resources, and the
// references scene files make to assets by address. Main thread only.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/content/resource_location.h"
#include "platform/core/async_operation.h"
#include "platform/core/ref.h"
#include "platform/core/scene_manager.h"
#include "platform/core/status.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector3.h"

namespace platform {

class BundleStore;
class CatalogRegistry;
class ContentBundle;
class DeferredCalls;
class Object;
class Scene;
class SceneObject;
class Transform;

// A scene loaded without activation waits here until ActivateAsync lets the engine finish it.
struct SceneInstance {
    std::string name;
    AsyncOperation<void> load;  // the engine's scene load
    Scene* scene() const;
    AsyncOperation<void> ActivateAsync() const;
};

// Builders of templates and scenes from scene files (JSON). Templates are roots made with
// SceneObject::CreateTemplate; scenes are built into the scene being loaded.
using TemplateFileReader =
    std::function<Result<SceneObject*>(std::string_view json, const std::string& name)>;
using SceneFileReader = std::function<Status(std::string_view json, Scene& scene)>;

class AssetLoader {
public:
    AssetLoader(BundleStore& bundles, const CatalogRegistry& catalogs, DeferredCalls& deferred,
                std::filesystem::path appDataPath);
    ~AssetLoader();
    AssetLoader(const AssetLoader&) = delete;
    AssetLoader& operator=(const AssetLoader&) = delete;

    AsyncOperation<Object*> LoadAssetAsync(const std::string& key, ResourceType type);
    AsyncOperation<std::vector<Object*>> LoadAssetsAsync(const std::vector<std::string>& keys,
                                                         ResourceType type,
                                                         std::function<void(Object*)> perObject);
    bool Release(Object* asset);
    AsyncOperation<SceneObject*> InstantiateAsync(const std::string& key, const Vector3& position,
                                                  const Quaternion& rotation, Transform* parent,
                                                  bool trackHandle);
    bool ReleaseInstance(SceneObject* instance);
    int UnloadUnusedAssets();
    std::size_t LoadedAssetCount() const { return m_Assets.size(); }
    int HoldCount(const Object* asset) const;

    AsyncOperation<SceneInstance> LoadSceneAsync(const std::string& key, LoadSceneMode mode,
                                                 bool activateOnLoad, int priority);

    std::optional<std::filesystem::path> FindBuiltinResource(std::string_view name) const;
    std::optional<std::string> LoadBuiltinText(std::string_view name) const;
    Object* LoadBuiltinAsset(std::string_view name, ResourceType type);

    void SetSceneFileReaders(TemplateFileReader templates, SceneFileReader scenes);
    Object* ResolveAssetNow(const std::string& address, std::optional<ResourceType> type);

    // Completes the scene loads that are ready.
    void PumpScenes();
    void UnloadAll();

private:
    struct LoadedAsset;
    struct PendingScene;
    struct Instance {
        Ref<SceneObject> object;
        Object* templ = nullptr;
    };

    // Builds the asset of a location from its opened bundles.
    Status MakeAsset(const ResourceLocation& location, const ContentBundle& bundle, LoadedAsset& into);
    void LoadLocation(const LocationPtr& location, std::function<void(Object*, const std::string&)> done);
    Result<std::unique_ptr<LoadedAsset>> BuildBuiltin(const std::filesystem::path& file,
                                                      std::string_view name, ResourceType type);

    BundleStore& m_Bundles;
    const CatalogRegistry& m_Catalogs;
    DeferredCalls& m_Deferred;
    std::filesystem::path m_AppDataPath;
    TemplateFileReader m_TemplateReader;
    SceneFileReader m_SceneReader;
    std::map<const ResourceLocation*, std::unique_ptr<LoadedAsset>> m_Assets;
    std::map<const Object*, const ResourceLocation*> m_AssetOwners;
    std::vector<Instance> m_Instances;
    std::vector<std::unique_ptr<PendingScene>> m_PendingScenes;
    std::map<std::string, std::unique_ptr<LoadedAsset>, std::less<>> m_BuiltinAssets;
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
};

}  // namespace platform
