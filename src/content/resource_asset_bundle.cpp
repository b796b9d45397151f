// The asset-bundle backend. Usage counts decide when a bundle goes: a cached read holds its bundle until
// the read is over, a bundle loader until its bundle and dependencies are in and their assets cached, and
// a loaded bundle holds each dependency until it is unloaded itself. The assets are extracted into the
// cache once (templates, pictures and ".asset" files), so a bundle can be closed as soon as nobody uses
// it while what it held stays usable. Only the main thread touches this state; the reads themselves run
// on workers (AssetBundleCreateRequest) and are polled here.
#include "content/resource_asset_bundle.h"

#include <algorithm>

#include "content/async_load_asset.h"
#include "content/async_load_bundle.h"
#include "content/async_load_request.h"
#include "lua/lua_routine.h"
#include "platform/content/content_system.h"
#include "platform/content/text_asset.h"
#include "platform/core/log.h"
#include "platform/reflect/type_builder.h"
#include "shell/logger.h"

namespace Keel {

namespace {

bool HasCachedExtension(const std::string& assetName) {
    const std::size_t slash = assetName.rfind('/');
    const std::size_t dot = assetName.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    const std::string ext = assetName.substr(dot);
    return ext == ".prefab" || ext == ".png" || ext == ".asset";
}

void UnloadUnusedEngineAssets() {
    if (platform::ContentSystem* content = platform::ContentSystem::Current()) content->UnloadUnusedAssets();
}

}  // namespace

ResourceAssetBundle::ResourceAssetBundle() = default;

ResourceAssetBundle::~ResourceAssetBundle() {
    // Operations still listed go back to their pools; nothing else refers to this backend's bundles.
    for (AsyncLoadRequest* r : bundleRequesting_) r->Dispose();
    for (AsyncLoadRequest* r : bundleRequestsQueue_) r->Dispose();
    for (AsyncLoadBundle* l : bundleLoaders_) l->Dispose();
    for (AsyncLoadAsset* a : assetLoaders_) a->manager = nullptr;
}

std::vector<std::string> ResourceAssetBundle::DependenciesOf(const std::string& bundleName) const {
    std::vector<std::string> deps;
    if (!m_Manifest) return deps;
    for (const std::string& dep : m_Manifest->GetAllDependencies(bundleName))
        if (!dep.empty() && dep != bundleName) deps.push_back(dep);
    return deps;
}

std::shared_ptr<platform::BundleAsset> ResourceAssetBundle::LoadFromBundle(
    platform::AssetBundle& bundle, const std::string& assetName, std::optional<platform::ResourceType> type) {
    if (bundle.Contains(assetName)) return bundle.LoadAsset(assetName, type);
    const std::string path = Manifest::AssetName2AssetPath(assetName);
    if (bundle.Contains(path)) return bundle.LoadAsset(path, type);
    return nullptr;
}

// ---- per frame ------------------------------------------------------------------------------------

void ResourceAssetBundle::OnUpdate() {
    for (std::size_t i = bundleRequesting_.size(); i-- > 0;) {
        AsyncLoadRequest* request = bundleRequesting_[i];
        request->Update();
        if (!request->IsDone()) continue;
        bundleRequesting_.erase(bundleRequesting_.begin() + static_cast<std::ptrdiff_t>(i));
        if (!request->needCache) continue;  // its caller takes the bundle
        const std::string name = request->bundlename;
        bundleRequests_.erase(name);
        assetBundles_[name] = std::move(request->assetbundle);
        DecreaseUsage(name, false, true);
        request->Dispose();
    }
    while (bundleRequesting_.size() < kMaxConcurrentReads && !bundleRequestsQueue_.empty()) {
        AsyncLoadRequest* request = bundleRequestsQueue_.front();
        bundleRequestsQueue_.pop_front();
        request->Start();
        bundleRequesting_.push_back(request);
    }
    for (std::size_t i = bundleLoaders_.size(); i-- > 0;) {
        AsyncLoadBundle* loader = bundleLoaders_[i];
        loader->Update();
        if (!loader->IsDone()) continue;
        const std::string name = loader->bundleName;
        bundleLoaders_.erase(bundleLoaders_.begin() + static_cast<std::ptrdiff_t>(i));
        DecreaseUsage(name, false, true);
    }
    for (std::size_t i = assetLoaders_.size(); i-- > 0;) {
        AsyncLoadAsset* loader = assetLoaders_[i];
        loader->Update();
        if (loader->IsDone()) assetLoaders_.erase(assetLoaders_.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// ---- requests and usage ---------------------------------------------------------------------------

bool ResourceAssetBundle::CreateBundleRequest(const std::string& bundleName) {
    if (isHaveBundle(bundleName) || bundleRequests_.count(bundleName)) return false;
    AsyncLoadRequest* request = AsyncLoadRequest::Get();
    request->Make(bundleName, true);
    bundleRequests_[bundleName] = request;
    bundleRequestsQueue_.push_back(request);
    IncreaseUsage(bundleName);
    return true;
}

AsyncLoadRequest* ResourceAssetBundle::LoadBundleRequest(const std::string& bundleName) {
    AsyncLoadRequest* request = AsyncLoadRequest::Get();
    request->Make(bundleName, false);
    bundleRequestsQueue_.push_back(request);
    return request;
}

int ResourceAssetBundle::IncreaseUsage(const std::string& bundleName) {
    return ++bundleUsages_[bundleName];
}

int ResourceAssetBundle::DecreaseUsage(const std::string& bundleName, bool unloadAllLoadedObjects,
                                       bool unloadDependencies) {
    auto it = bundleUsages_.find(bundleName);
    const int count = (it == bundleUsages_.end() ? 0 : it->second) - 1;
    if (count <= 0) {
        if (it != bundleUsages_.end()) bundleUsages_.erase(it);
        UnloadBundle(bundleName, unloadAllLoadedObjects, unloadDependencies);
    } else {
        it->second = count;
    }
    return count;
}

int ResourceAssetBundle::Usage(const std::string& bundleName) const {
    auto it = bundleUsages_.find(bundleName);
    return it == bundleUsages_.end() ? 0 : it->second;
}

bool ResourceAssetBundle::UnloadBundle(const std::string& bundleName, bool unloadAllLoadedObjects,
                                       bool unloadDependencies) {
    if (Usage(bundleName) > 0 || !isHaveBundle(bundleName) || IsResident(bundleName)) return false;
    platform::Log::Info("卸载 Bundle:" + bundleName + ".");
    auto it = assetBundles_.find(bundleName);
    // A failed read leaves none under the name; removing it lets a later load try the file again.
    if (it->second) it->second->Unload(unloadAllLoadedObjects);
    assetBundles_.erase(it);
    if (unloadDependencies) {
        for (const std::string& dep : DependenciesOf(bundleName))
            if (DecreaseUsage(dep, false, true) <= 0) UnloadBundle(dep, unloadAllLoadedObjects, false);
    }
    return true;
}

// ---- loads ----------------------------------------------------------------------------------------

AsyncLoadBundle* ResourceAssetBundle::LoadBundle(const std::string& bundleName) {
    AsyncLoadBundle* loader = AsyncLoadBundle::Get();
    bundleLoaders_.push_back(loader);
    const std::vector<std::string> deps = DependenciesOf(bundleName);
    for (const std::string& dep : deps) {
        CreateBundleRequest(dep);
        IncreaseUsage(dep);
    }
    loader->Make(this, bundleName, deps);
    CreateBundleRequest(bundleName);
    IncreaseUsage(bundleName);
    return loader;
}

void ResourceAssetBundle::CacheBundleAssetObjects(const std::string& bundleName) {
    platform::AssetBundle* bundle = GetAssetBundle(bundleName);
    if (!bundle) {
        Logger::ErrorFormat("Try to add asset cache from unloaded bundle:{0}", bundleName);
        return;
    }
    if (!m_Manifest) return;
    for (const std::string& assetName : m_Manifest->GetAllAssetNames(bundleName)) {
        if (assetObjects_.count(assetName) || !HasCachedExtension(assetName)) continue;
        if (auto asset = LoadFromBundle(*bundle, assetName, std::nullopt))
            assetObjects_[assetName] = std::move(asset);
    }
}

std::shared_ptr<platform::BundleAsset> ResourceAssetBundle::GetAssetObject(
    const std::string& assetName) const {
    auto it = assetObjects_.find(assetName);
    return it == assetObjects_.end() ? nullptr : it->second;
}

bool ResourceAssetBundle::isHaveBundle(const std::string& bundleName) const {
    return assetBundles_.count(bundleName) != 0;
}

platform::AssetBundle* ResourceAssetBundle::GetAssetBundle(const std::string& bundleName) const {
    auto it = assetBundles_.find(bundleName);
    return it == assetBundles_.end() ? nullptr : it->second.get();
}

AsyncLoadRequest* ResourceAssetBundle::GetBundleRequest(const std::string& bundleName) const {
    auto it = bundleRequests_.find(bundleName);
    return it == bundleRequests_.end() ? nullptr : it->second;
}

AsyncLoadAsset* ResourceAssetBundle::LoadAsset(const std::string& assetPath) {
    std::string bundleName;
    std::string assetName;
    if (!m_Manifest || !m_Manifest->AssetPathMapping(assetPath, bundleName, assetName)) {
        Logger::ErrorFormat("Not found bundle at asset path:{0}", assetPath);
        return nullptr;
    }
    return LoadAsset(assetName, bundleName);
}

AsyncLoadAsset* ResourceAssetBundle::LoadAsset(const std::string& assetName, const std::string& bundleName) {
    AsyncLoadAsset* loader = AsyncLoadAsset::Get();
    assetLoaders_.push_back(loader);
    if (auto cached = GetAssetObject(assetName))
        loader->Make(this, assetName, std::move(cached));
    else
        loader->Make(this, assetName, LoadBundle(bundleName));
    return loader;
}

// ---- routines -------------------------------------------------------------------------------------

platform::Routine ResourceAssetBundle::Load() {
    platform::Log::Info("ResourceAssetBundle Load.");
    AsyncLoadRequest* request = LoadBundleRequest("manifest.bundle");
    co_await request->Wait();
    m_Manifest = Manifest::LoadFromAssetBundle(request->assetbundle.get());
    if (request->assetbundle) request->assetbundle->Unload(false);
    request->Dispose();
    if (!m_Manifest) {
        platform::Log::Error("ResourceAssetBundle Load mainifest failed!");
        co_return;
    }
    for (const char* name : {"content_font.bundle", "content_shaders.bundle", SCRIPT_BUNDLE_NAME}) {
        AsyncLoadRequest* resident = LoadBundleRequest(name);
        co_await resident->Wait();
        assetBundles_[name] = std::move(resident->assetbundle);
        resident->Dispose();
    }
}

platform::Routine ResourceAssetBundle::Cleanup() {
    co_await platform::WaitUntil{
        [this] { return bundleRequesting_.empty() && bundleLoaders_.empty() && assetLoaders_.empty(); }};
    UnloadUnusedEngineAssets();
    bundleRequesting_.clear();
    bundleLoaders_.clear();
    assetLoaders_.clear();
    bundleUsages_.clear();
    assetObjects_.clear();
    for (auto& [name, bundle] : assetBundles_)
        if (bundle) bundle->Unload(false);
    assetBundles_.clear();
}

platform::Routine ResourceAssetBundle::OnLoadAsset(std::string file, std::string type,
                                                   LuaHandleLoadAsset callback) {
    (void)type;
    if (!m_Manifest) {
        platform::Log::Error("AssetBundleManifest is not found, file:" + file);
        callback.Call("ResourceAssetBundle.OnLoadAsset ", file, nullptr);
        co_return;
    }
    AsyncLoadAsset* loader = LoadAsset(file);
    if (!loader) {
        platform::Log::Error("CreateAssetLoader failed, file:" + file);
        callback.Call("ResourceAssetBundle.OnLoadAsset ", file, nullptr);
        co_return;
    }
    platform::Ref<AsyncLoadOperation> alive(loader);
    co_await loader->Wait();
    callback.Call("ResourceAssetBundle.OnLoadAsset ", file, loader->asset());
    // Nobody else sees this loader, so it goes back to its pool once it has answered.
    if (alive) loader->Dispose();
}

platform::Routine ResourceAssetBundle::OnLoadAsset(std::string file, LuaHandleLoadAssets callback) {
    (void)file;
    (void)callback;
    throw std::logic_error("ResourceAssetBundle.OnLoadAsset(file, callback) is not implemented");
}

std::optional<std::vector<std::uint8_t>> ResourceAssetBundle::OnLoadScript(const std::string& file,
                                                                           int& length) {
    length = 0;
    std::string bundleName;
    std::string assetName;
    if (!m_Manifest || !m_Manifest->AssetPathMapping("luascript/" + file + ".bytes", bundleName, assetName)) {
        platform::Log::Error("LoadScript Manifest mapping is invalid, file=" + file);
        return std::nullopt;
    }
    platform::AssetBundle* bundle = GetAssetBundle(SCRIPT_BUNDLE_NAME);
    if (!bundle) {
        platform::Log::Error("LoadScript Assetbundle have not loaded, file=" + file +
                             ", bundle=" + SCRIPT_BUNDLE_NAME);
        return std::nullopt;
    }
    auto asset = LoadFromBundle(*bundle, assetName, platform::ResourceType::TextAsset);
    auto* text = asset ? dynamic_cast<platform::TextAsset*>(asset->object()) : nullptr;
    if (!text) {
        platform::Log::Error("LoadScript asset not found, asset=" + assetName + ", file=" + file +
                             ", bundle=" + SCRIPT_BUNDLE_NAME);
        return std::nullopt;
    }
    auto bytes = text->bytes();
    length = static_cast<int>(bytes.size());
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace Keel

// ---- registration ---------------------------------------------------------------------------------

namespace {

using Keel::ResourceAssetBundle;

template <class T, class F>
HostRoutine Host(T& backend, const char* name, F make) {
    platform::Ref<T> self(&backend);
    return HostRoutine{[self, make]() -> platform::Routine {
                           T* s = self.Get();
                           return s ? make(*s) : platform::Routine();
                       },
                       name};
}

std::optional<std::string> ScriptText(ResourceBase& backend, const std::string& file, int& length) {
    auto bytes = backend.OnLoadScript(file, length);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

}  // namespace

void RegisterResourceAssetBundleTypes() {
    using namespace platform;
    RegisterDelegate<LuaHandleLoadAsset>("LuaHandleLoadAsset", {"file", "obj"});
    RegisterDelegate<LuaHandleLoadAssets>("LuaHandleLoadAssets", {"file", "objs"});
    Register<ResourceAssetBundle>("Keel.ResourceAssetBundle")
        .Base<Behaviour>()
        .Doc("The asset-bundle backend: its owner runs Load, calls OnUpdate every frame and runs Cleanup.")
        .StaticProperty("BundleConfigName", [] { return std::string(ResourceAssetBundle::BundleConfigName); })
        .StaticProperty("BundleExtensionName",
                        [] { return std::string(ResourceAssetBundle::BundleExtensionName); })
        .StaticProperty("BundleFolderName", [] { return std::string(ResourceAssetBundle::BundleFolderName); })
        .StaticProperty("BUNDLE_EXTENSION_NAME",
                        [] { return std::string(ResourceAssetBundle::BUNDLE_EXTENSION_NAME); })
        .StaticProperty("ASSETBUNDLE_EDITOR_FOLDER",
                        [] { return std::string(ResourceAssetBundle::ASSETBUNDLE_EDITOR_FOLDER); })
        .StaticProperty("SCRIPT_BUNDLE_NAME",
                        [] { return std::string(ResourceAssetBundle::SCRIPT_BUNDLE_NAME); })
        .Property("manifest", [](ResourceAssetBundle& r) { return const_cast<Manifest*>(r.manifest()); })
        .Method("Load",
                [](ResourceAssetBundle& r) {
                    return Host(r, "Load", [](ResourceAssetBundle& s) { return s.Load(); });
                })
        .Doc("A routine: start it on CSCoroutine.")
        .Method("Cleanup",
                [](ResourceAssetBundle& r) {
                    return Host(r, "Cleanup", [](ResourceAssetBundle& s) { return s.Cleanup(); });
                })
        .Doc("A routine: start it on CSCoroutine.")
        .Method("OnUpdate", &ResourceAssetBundle::OnUpdate)
        .Method(
            "OnLoadAsset",
            [](ResourceAssetBundle& r, const std::string& file, const Value& type, LuaHandleLoadAsset cb) {
                (void)type;
                return Host(r, "OnLoadAsset",
                            [file, cb](ResourceAssetBundle& s) { return s.OnLoadAsset(file, {}, cb); });
            },
            {"file", "type", "callback"})
        .Doc("A routine answering callback(file, asset or nil); the type is not used.")
        .Method("OnLoadScript",
                [](ResourceAssetBundle& r, const std::string& file, int& length) {
                    return ScriptText(r, file, length);
                },
                {"file", "length"})
        .Doc("Answers (bytes or nil, length).")
        .Method("LoadAsset",
                Overload<Keel::AsyncLoadAsset*(const std::string&)>(&ResourceAssetBundle::LoadAsset),
                {"assetPath"})
        .Method("LoadAsset",
                Overload<Keel::AsyncLoadAsset*(const std::string&, const std::string&)>(
                    &ResourceAssetBundle::LoadAsset),
                {"assetName", "bundleName"})
        .Method("LoadBundle", &ResourceAssetBundle::LoadBundle, {"bundleName"})
        .Method("CreateBundleRequest", &ResourceAssetBundle::CreateBundleRequest, {"bundleName"})
        .Method("LoadBundleRequest", &ResourceAssetBundle::LoadBundleRequest, {"bundleName"})
        .Method("IncreaseUsage", &ResourceAssetBundle::IncreaseUsage, {"bundleName"})
        .Method("DecreaseUsage", &ResourceAssetBundle::DecreaseUsage,
                {"bundleName", "unloadAllLoadedObjects", "unloadDependencies"})
        .Method("UnloadBundle", &ResourceAssetBundle::UnloadBundle,
                {"bundleName", "unloadAllLoadedObjects", "unloadDependencies"})
        .Method("CacheBundleAssetObjects", &ResourceAssetBundle::CacheBundleAssetObjects, {"bundleName"})
        .Method("GetAssetObject",
                [](ResourceAssetBundle& r, const std::string& name) -> Object* {
                    auto asset = r.GetAssetObject(name);
                    return asset ? asset->object() : nullptr;
                },
                {"assetName"})
        .Method("isHaveBundle", &ResourceAssetBundle::isHaveBundle, {"bundleName"})
        .Method("GetAssetBundle", &ResourceAssetBundle::GetAssetBundle, {"bundleName"})
        .Method("GetBundleRequest", &ResourceAssetBundle::GetBundleRequest, {"bundleName"});
}
