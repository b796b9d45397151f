/*
 * Ties the catalog registry, the bundle store and the asset loader together and forwards most
 * calls straight to one of them. What is handled here is their construction and teardown, the
 * current instance, the resolver through which scene files turn an asset address into an object,
 * and the frame hook that drives Pump. Deferred calls, transfers and scene loads advance in Pump,
 * so a system has to be attached to a world or pumped by hand.
 */
#include "platform/content/content_system.h"

#include "platform/anim/animator_controller.h"
#include "platform/audio/audio_clip.h"
#include "platform/content/content_bundle.h"
#include "platform/content/skeleton_data_asset.h"
#include "platform/content/sprite_atlas.h"
#include "platform/content/text_asset.h"
#include "platform/content/video_clip.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/graphics/material.h"
#include "platform/graphics/sprite.h"
#include "platform/graphics/texture_2d.h"
#include "platform/reflect/type_ref.h"
#include "platform/reflect/value.h"
#include "platform/scene_io/scene_file.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// Not owned: the destructor of the system it points to clears it.
ContentSystem* g_Current = nullptr;

// The catalog type a scene file's field expects, when it is one of ours.
std::optional<ResourceType> ResourceTypeOf(const TypeRef& expected) {
    // Compares exact types, so a class derived from a listed one yields nullopt, and
    // ResolveAssetNow is then called without a type.
    const std::type_index t = expected.cpp;
    if (t == typeid(Sprite)) return ResourceType::Sprite;
    if (t == typeid(Texture2D)) return ResourceType::Texture;
    if (t == typeid(SpriteAtlas)) return ResourceType::SpriteAtlas;
    if (t == typeid(Material)) return ResourceType::Material;
    if (t == typeid(AudioClip)) return ResourceType::AudioClip;
    if (t == typeid(VideoClip)) return ResourceType::VideoClip;
    if (t == typeid(TextAsset)) return ResourceType::TextAsset;
    if (t == typeid(SkeletonDataAsset)) return ResourceType::SkeletonData;
    if (t == typeid(AnimatorController)) return ResourceType::AnimatorController;
    if (t == typeid(SceneObject)) return ResourceType::Template;
    return std::nullopt;
}

}  // namespace

// Members are built in the order the class declares them, not the order written here. m_Options
// must stay first, because `options` is moved from and the later initializers read the paths from
// the member. The cache and the deferred queue must likewise precede the registry, and the
// registry and store the loader, as each is handed to those after it.
ContentSystem::ContentSystem(HttpClient& http, ContentSystemOptions options)
    : m_Options(std::move(options)),
      m_Cache(m_Options.persistentDataPath / "ContentCache"),
      m_Catalogs(http, m_Cache, m_Deferred, m_Options.appDataPath, m_Options.persistentDataPath),
      m_Bundles(http, m_Cache, m_Catalogs),
      m_Assets(m_Bundles, m_Catalogs, m_Deferred, m_Options.appDataPath) {
    m_Bundles.SetMaxConcurrentDownloads(m_Options.maxConcurrentDownloads);
    // Only the first system claims the role; one made while another is current leaves it in place.
    if (!Current()) SetCurrent(this);
}

// Detaching comes first because the frame hook captures `this`. Assets are unloaded in the body,
// while the store and registry handed to the loader are still whole and this system can still be
// the current one.
ContentSystem::~ContentSystem() {
    Detach();
    m_Assets.UnloadAll();
    if (Current() == this) SetCurrent(nullptr);
}

ContentSystem* ContentSystem::Current() {
    return g_Current;
}
void ContentSystem::SetCurrent(ContentSystem* system) {
    g_Current = system;
    // The resolver captures nothing and looks up the current system on each call, so it stays
    // valid after a system is destroyed. With none current, a reference resolves to an empty
    // Value.
    SceneFile::SetAssetResolver([](const std::string& address, const TypeRef& expected) -> Value {
        ContentSystem* cs = Current();
        if (!cs) return Value();
        return Value(cs->ResolveAssetNow(address, ResourceTypeOf(expected)));
    });
}

AsyncOperation<void> ContentSystem::Initialize() {
    auto op = m_Catalogs.Initialize();
    // Set as soon as the registry has been asked, whatever the operation's outcome; callers who
    // need the result must look at the returned handle.
    m_Initialized = true;
    return op;
}

std::shared_ptr<ResourceLocator> ContentSystem::FindLocator(std::string_view locatorId) const {
    return m_Catalogs.FindLocator(locatorId);
}

void ContentSystem::RemoveAllLocators() {
    m_Catalogs.RemoveAllLocators();
}

void ContentSystem::RemoveLocator(std::string_view locatorId) {
    m_Catalogs.RemoveLocator(locatorId);
}

AsyncOperation<std::shared_ptr<ResourceLocator>> ContentSystem::LoadContentCatalog(const std::string& url) {
    return m_Catalogs.LoadContentCatalog(url);
}

std::optional<ResourceLocatorInfo> ContentSystem::GetLocatorInfo(std::string_view locatorId) const {
    return m_Catalogs.GetLocatorInfo(locatorId);
}

AsyncOperation<std::vector<std::string>> ContentSystem::CheckForCatalogUpdates() {
    return m_Catalogs.CheckForCatalogUpdates();
}

AsyncOperation<std::vector<std::shared_ptr<ResourceLocator>>> ContentSystem::UpdateCatalogs(
    std::vector<std::string> ids) {
    return m_Catalogs.UpdateCatalogs(std::move(ids));
}

std::vector<LocationPtr> ContentSystem::Locate(std::string_view key, std::optional<ResourceType> type) const {
    return m_Catalogs.Locate(key, type);
}

AsyncOperation<std::int64_t> ContentSystem::GetDownloadSize(const std::vector<std::string>& keys) {
    return m_Bundles.GetDownloadSize(keys);
}

AsyncOperation<void> ContentSystem::DownloadDependencies(const std::vector<std::string>& keys) {
    return m_Bundles.DownloadDependencies(keys);
}

DownloadProgress ContentSystem::GetDownloadStatus(const AsyncOperationBase& download) const {
    return m_Bundles.GetDownloadStatus(download);
}

AsyncOperation<int> ContentSystem::CleanBundleCache() {
    return m_Bundles.CleanBundleCache();
}

Status ContentSystem::ClearCache() {
    return m_Bundles.ClearCache();
}

std::optional<fs::path> ContentSystem::FindBuiltinResource(std::string_view name) const {
    return m_Assets.FindBuiltinResource(name);
}

std::optional<std::string> ContentSystem::LoadBuiltinText(std::string_view name) const {
    return m_Assets.LoadBuiltinText(name);
}

AsyncOperation<std::shared_ptr<ContentBundle>> ContentSystem::OpenBundle(const LocationPtr& bundle) {
    return m_Bundles.OpenBundle(bundle);
}

// The typed overload in the header calls this with ContentAssetType<T>::value and static_casts the
// result without a check, so the object delivered must be of the class that `type` is mapped to
// there.
AsyncOperation<Object*> ContentSystem::LoadAssetAsync(const std::string& key, ResourceType type) {
    return m_Assets.LoadAssetAsync(key, type);
}

AsyncOperation<std::vector<Object*>> ContentSystem::LoadAssetsAsync(const std::vector<std::string>& keys,
                                                                    ResourceType type,
                                                                    std::function<void(Object*)> perObject) {
    return m_Assets.LoadAssetsAsync(keys, type, std::move(perObject));
}

bool ContentSystem::Release(Object* asset) {
    return m_Assets.Release(asset);
}

AsyncOperation<SceneObject*> ContentSystem::InstantiateAsync(const std::string& key, const Vector3& position,
                                                             const Quaternion& rotation, Transform* parent,
                                                             bool trackHandle) {
    return m_Assets.InstantiateAsync(key, position, rotation, parent, trackHandle);
}

bool ContentSystem::ReleaseInstance(SceneObject* instance) {
    return m_Assets.ReleaseInstance(instance);
}

int ContentSystem::UnloadUnusedAssets() {
    return m_Assets.UnloadUnusedAssets();
}

int ContentSystem::HoldCount(const Object* asset) const {
    return m_Assets.HoldCount(asset);
}

AsyncOperation<SceneInstance> ContentSystem::LoadSceneAsync(const std::string& key, LoadSceneMode mode,
                                                            bool activateOnLoad, int priority) {
    return m_Assets.LoadSceneAsync(key, mode, activateOnLoad, priority);
}

Object* ContentSystem::LoadBuiltinAsset(std::string_view name, ResourceType type) {
    return m_Assets.LoadBuiltinAsset(name, type);
}

void ContentSystem::SetSceneFileReaders(TemplateFileReader templates, SceneFileReader scenes) {
    m_Assets.SetSceneFileReaders(std::move(templates), std::move(scenes));
}

// Reached from the resolver installed in SetCurrent, which must return a value on the spot and so
// cannot wait for an operation as LoadAssetAsync callers do.
Object* ContentSystem::ResolveAssetNow(const std::string& address, std::optional<ResourceType> type) {
    return m_Assets.ResolveAssetNow(address, type);
}

// The destructor makes the same call, so after a manual UnloadAll the loader is asked to unload a
// second time.
void ContentSystem::UnloadAll() {
    m_Assets.UnloadAll();
}

void ContentSystem::AttachTo(World& world) {
    // Dropping the earlier hook first keeps one hook per system, so attaching twice to the same
    // world does not pump twice a frame.
    Detach();
    m_World = &world;
    m_PumpHook = world.AddFrameHook(FramePhase::Pumps, [this] { Pump(); });
}

void ContentSystem::Detach() {
    // The world may have ended before this system, so the stored pointer is compared with the
    // current world before it is followed.
    if (m_World && World::CurrentOrNull() == m_World) m_World->RemoveFrameHook(m_PumpHook);
    m_World = nullptr;
    m_PumpHook = 0;
}

// Advances one step per call. The deferred queue runs once, at the start, so a call that the scene
// step queues is left for the next Pump. FinishPump comes last, after both transfers and scenes
// have moved on.
void ContentSystem::Pump() {
    m_Deferred.RunAll();
    m_Bundles.PumpTransfers();
    m_Assets.PumpScenes();
    m_Bundles.FinishPump();
}

}  // namespace platform
