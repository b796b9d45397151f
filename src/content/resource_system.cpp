/*
 * Turns short names into content addresses, starts loads on the current ContentSystem and passes
 * the results to script callbacks under the name the script asked with. Plain loads finish in
 * completion handlers, while the Async variants, scene loading and updating are coroutines that
 * await the same kind of operation. Two caches live in the object: atlases, each holding a load
 * that must be released, and web pictures, which it owns outright. Updating takes two steps:
 * CheckUpdate refreshes the catalogs and reports keys and size, and DoUpdate downloads the items
 * it is given.
 */
#include "content/resource_system.h"

#include <cctype>
#include <cstdio>

#include "lua/lua_routine.h"
#include "platform/audio/audio_clip.h"
#include "platform/content/content_system.h"
#include "platform/content/skeleton_data_asset.h"
#include "platform/content/sprite_atlas.h"
#include "platform/content/video_clip.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/string_util.h"
#include "platform/core/transform.h"
#include "platform/graphics/material.h"
#include "platform/graphics/texture_2d.h"
#include "platform/http/http_client.h"
#include "platform/reflect/type_builder.h"
#include "shell/app_config.h"
#include "shell/logger.h"
#include "shell/singleton_registration.h"

using platform::AsyncOperationStatus;
using platform::ContentSystem;

namespace {

constexpr std::string_view kPrefabExtension = ".prefab";

// The callbacks' failures are logged under the operation's name and never reach the caller.
std::string Prefix(const char* operation) {
    // Prefix("LoadPrefab") gives "ResourceSystem:LoadPrefab ", with the trailing space separating
    // it from the text that follows.
    return std::string("ResourceSystem:") + operation + " ";
}

using platform::IsBlank;

// What an instantiated template looks like whatever it stored: at the origin, unscaled, unrotated.
void ResetInstanceTransform(platform::SceneObject& instance) {
    platform::Transform& t = instance.transform();
    t.SetPosition(platform::Vector3(0.0f, 0.0f, 0.0f));
    // The local position is set last and decides the outcome: under a parent at (5, 0, 0) the
    // instance ends on the parent, not at the world origin.
    t.SetLocalPosition(platform::Vector3(0.0f, 0.0f, 0.0f));
    t.SetLocalScale(platform::Vector3(1.0f, 1.0f, 1.0f));
    t.SetRotation(platform::Quaternion::identity());
}

// Every occurrence of "(Clone)" removed.
std::string WithoutClone(std::string name) {
    constexpr std::string_view clone = "(Clone)";
    // Each search starts again from the front, so a match formed by an erase is removed too:
    // "(Cl(Clone)one)" first becomes "(Clone)" and then the empty string. The loop ends because
    // every pass shortens the name.
    for (std::size_t at; (at = name.find(clone)) != std::string::npos;) name.erase(at, clone.size());
    return name;
}

// One asset of type T at `address`, answered through `done(result or null)`.
template <class T, class Done>
void LoadOne(ContentSystem& content, const std::string& address, Done done) {
    // `done` is moved into the handler because the load can finish after this function has
    // returned. A failed operation's result is not read; it becomes null.
    content.LoadAssetAsync<T>(address).Completed(
        [done = std::move(done)](const platform::AsyncOperation<T*>& op) {
            done(op.Status() == AsyncOperationStatus::Succeeded ? op.Result() : nullptr);
        });
}

}  // namespace

std::string ResourceSystem::GetAssetPath(std::string_view name) {
    const std::string_view root = AppConfig::G_CONTENT_RELATIVE_PATH;
    // A name that already carries the root is returned unchanged, so applying this twice does no
    // harm. A leading slash also marks a complete address. An empty name yields the root alone.
    if (name.substr(0, root.size()) == root) return std::string(name);
    if (!name.empty() && name.front() == '/') return std::string(name);
    return std::string(root) + std::string(name);
}

std::string ResourceSystem::GetPrefabPath(std::string_view name) {
    std::string address = GetAssetPath(name);
    const std::size_t slash = address.find_last_of('/');
    const std::size_t dot = address.find_last_of('.');
    // Only a dot after the last slash starts an extension: in "/a.b/hero" the dot belongs to the
    // folder, so the result is "/a.b/hero.prefab".
    const bool hasDot = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    // The comparison is exact and another extension is kept, not replaced: "/hero.v2" becomes
    // "/hero.v2.prefab", "/hero.prefab" stays as it is, and "/hero.PREFAB" gets a second
    // extension.
    if (!hasDot || std::string_view(address).substr(dot) != kPrefabExtension) address += kPrefabExtension;
    return address;
}

ContentSystem* ResourceSystem::Content(const char* operation) const {
    // Loading methods come through here so that a missing content system is logged under their own
    // name; they must still handle the null themselves. The releasing methods ask
    // ContentSystem::Current() directly and skip their work silently.
    ContentSystem* content = ContentSystem::Current();
    if (!content) platform::Log::Error(Prefix(operation) + "no content system is running");
    return content;
}

ResourceSystem::ResourceSystem() = default;
ResourceSystem::~ResourceSystem() = default;

void ResourceSystem::Initialize() {
    // Starting from an empty cache also makes a repeated call harmless, since atlases held from
    // before are released rather than forgotten.
    ClearAtlasCache();
}

void ResourceSystem::CleanUnused() {
    if (ContentSystem* content = ContentSystem::Current()) content->UnloadUnusedAssets();
}

void ResourceSystem::CleanAll() {
    // The cached atlases must be released before the sweep, because a load still held here would
    // keep them in use. Web pictures are not touched and remain cached.
    ClearAtlasCache();
    CleanUnused();
}

void ResourceSystem::Unload(platform::Object* asset) {
    if (!asset) return;
    // For loaded assets such as a template from LoadPrefab; instances go back through
    // UnloadPrefabInstance instead.
    if (ContentSystem* content = ContentSystem::Current()) content->Release(asset);
}

void ResourceSystem::OnDestroy() {
    // The atlases need an explicit release because the content system holds them. Web pictures are
    // owned through unique_ptr and go with the object.
    ClearAtlasCache();
}

// ---- templates and instances ------------------------------------------------------------------------

void ResourceSystem::LoadPrefab(const std::string& file, LuaHandleLoadPrefab cb) {
    ContentSystem* content = Content("LoadPrefab");
    if (!content) {
        cb.Call(Prefix("LoadPrefab"), file, nullptr);
        return;
    }
    // The handler copies `file` and `cb`, since both arguments may be gone when the load
    // completes. The script gets the loaded template itself, not an instance, and the name as it
    // passed it, without root or extension.
    LoadOne<platform::SceneObject>(*content, GetPrefabPath(file), [file, cb](platform::SceneObject* templ) {
        cb.Call(Prefix("LoadPrefab"), file, templ);
    });
}

// Strings and callback are taken by value because a coroutine keeps its parameters across the
// wait, while references could point to something already gone.
platform::Routine ResourceSystem::LoadPrefabAsync(std::string file, LuaHandleLoadPrefab cb) {
    ContentSystem* content = Content("LoadPrefabAsync");
    if (!content) {
        cb.Call(Prefix("LoadPrefabAsync"), file, nullptr);
        co_return;
    }
    auto op = content->LoadAssetAsync<platform::SceneObject>(GetPrefabPath(file));
    co_await op;
    // Answered on failure too, with null, so a script waiting on the callback is released either
    // way.
    cb.Call(Prefix("LoadPrefabAsync"), file,
            op.Status() == AsyncOperationStatus::Succeeded ? op.Result() : nullptr);
}

platform::Routine ResourceSystem::LoadPrefabsAsync(std::vector<std::string> files,
                                                   LuaDelegateObject perCallback) {
    ContentSystem* content = Content("LoadPrefabsAsync");
    // There is no single file to answer for here, so the routine ends after the logged error and
    // perCallback is not called.
    if (!content) co_return;
    std::vector<std::string> addresses;
    addresses.reserve(files.size());
    for (const std::string& f : files) addresses.push_back(GetPrefabPath(f));
    // perCallback is handed to the operation and receives each template without its file name, so
    // a script has to tell the templates apart by the objects. The outcome of the whole batch goes
    // to the log only.
    auto op = content->LoadAssetsAsync<platform::SceneObject>(
        addresses,
        [perCallback](platform::SceneObject* templ) { perCallback.Call(Prefix("LoadPrefabsAsync"), templ); });
    co_await op;
    if (op.Status() == AsyncOperationStatus::Succeeded)
        platform::Log::Info("ResourceSystem:LoadPrefabsAsync load success");
    else
        platform::Log::Error("ResourceSystem:LoadPrefabsAsync load failed");
}

void ResourceSystem::InstantiatePrefab(const std::string& file, LuaHandleLoadPrefab cb,
                                       platform::Transform* parent) {
    // A blank name has to be caught before addressing: GetPrefabPath("") would give the root
    // followed by ".prefab", which looks like a real request.
    if (IsBlank(file)) {
        // Nothing to ask for; still answered later, never inside the call.
        StartRoutine([](std::string name, LuaHandleLoadPrefab callback) -> platform::Routine {
            // Name and callback are parameters of the lambda, not captures. Parameters are copied
            // into the coroutine frame, whereas captures would die with the temporary lambda
            // before this wait is over.
            co_await platform::WaitForEndOfFrame{};
            callback.Call(Prefix("InstantiatePrefab"), name, nullptr);
        }(file, cb));
        return;
    }
    ContentSystem* content = Content("InstantiatePrefab");
    if (!content) {
        cb.Call(Prefix("InstantiatePrefab"), file, nullptr);
        return;
    }
    content
        ->InstantiateAsync(GetPrefabPath(file), platform::Vector3(0.0f, 0.0f, 0.0f),
                           platform::Quaternion::identity(), parent, true)
        .Completed([file, cb](const platform::AsyncOperation<platform::SceneObject*>& op) {
            platform::SceneObject* instance =
                op.Status() == AsyncOperationStatus::Succeeded ? op.Result() : nullptr;
            // The reset comes before the callback so that a position or scale the script sets
            // there is not overwritten.
            if (instance) ResetInstanceTransform(*instance);
            cb.Call(Prefix("InstantiatePrefab"), file, instance);
        });
}

platform::Routine ResourceSystem::InstantiatePrefabAsync(std::string file, LuaHandleLoadPrefab cb,
                                                         platform::Transform* parent) {
    ContentSystem* content = Content("InstantiatePrefabAsync");
    if (!content) {
        cb.Call(Prefix("InstantiatePrefabAsync"), file, nullptr);
        co_return;
    }
    auto op = content->InstantiateAsync(GetPrefabPath(file), platform::Vector3(0.0f, 0.0f, 0.0f),
                                        platform::Quaternion::identity(), parent, true);
    // The parent is used when the operation is created, above this wait, and is not read again
    // afterwards.
    co_await op;
    platform::SceneObject* instance = op.Status() == AsyncOperationStatus::Succeeded ? op.Result() : nullptr;
    if (instance) ResetInstanceTransform(*instance);
    cb.Call(Prefix("InstantiatePrefabAsync"), file, instance);
}

void ResourceSystem::UnloadPrefabInstance(platform::SceneObject* obj) {
    if (!obj) return;
    // Takes an object that InstantiatePrefab or InstantiatePrefabAsync answered with. Giving back
    // the instance is separate from Unload, which releases a loaded asset.
    if (ContentSystem* content = ContentSystem::Current()) content->ReleaseInstance(obj);
}

// ---- simple assets ----------------------------------------------------------------------------------

#define GS_SIMPLE_LOAD(Method, Type, Callback)                                             \
    void ResourceSystem::Method(const std::string& name, Callback cb) {                    \
        ContentSystem* content = Content(#Method);                                         \
        if (!content) {                                                                    \
            cb.Call(Prefix(#Method), name, nullptr);                                       \
            return;                                                                        \
        }                                                                                  \
        LoadOne<Type>(*content, GetAssetPath(name),                                        \
                      [name, cb](Type* asset) { cb.Call(Prefix(#Method), name, asset); }); \
    }

// Each line below defines one method with the same flow: the method's name becomes the log prefix,
// the address comes from GetAssetPath, and the callback gets the asset or null. Unlike prefabs, no
// extension is added, so the script must include it where the address has one. A new asset type
// needs a matching declaration in the class.
GS_SIMPLE_LOAD(LoadTexture, platform::Texture2D, LuaHandleLoadTexture)
GS_SIMPLE_LOAD(LoadSprite, platform::Sprite, LuaHandleLoadSprite)
GS_SIMPLE_LOAD(LoadMaterial, platform::Material, LuaHandleLoadMaterial)
GS_SIMPLE_LOAD(LoadAudio, platform::AudioClip, LuaHandleLoadAudioClip)
GS_SIMPLE_LOAD(LoadVideo, platform::VideoClip, LuaHandleLoadVideoClip)
GS_SIMPLE_LOAD(LoadSpineSkeletonData, platform::SkeletonDataAsset, LuaDelagateLoadSpineSkeletonData)

#undef GS_SIMPLE_LOAD

void ResourceSystem::LoadAllSprites(const std::string& file, LuaHandleLoadSpriteArray cb) {
    ContentSystem* content = Content("LoadAllSprites");
    if (!content) {
        cb.Call(Prefix("LoadAllSprites"), file, std::nullopt);
        return;
    }
    // The list form is used with a single address because one file can hold several sprites, and
    // the callback expects them all together.
    content->LoadAssetsAsync<platform::Sprite>({GetAssetPath(file)})
        .Completed([file, cb](const platform::AsyncOperation<std::vector<platform::Sprite*>>& op) {
            // A failed load answers nil, never an empty table that scripts would read as success.
            if (op.Status() == AsyncOperationStatus::Succeeded)
                cb.Call(Prefix("LoadAllSprites"), file, op.Result());
            else
                cb.Call(Prefix("LoadAllSprites"), file, std::nullopt);
        });
}

// ---- atlases --------------------------------------------------------------------------------------

void ResourceSystem::AnswerAtlasSprite(const std::string& atlasName, const std::string& spriteName,
                                       const LuaHandleLoadAtlasSprite& cb) const {
    // Null stands for three cases: the atlas is not cached, it has no sprite of that name, or the
    // sprite has died since it was cached and its Ref is empty.
    platform::Sprite* sprite = nullptr;
    if (auto atlas = _cacheSprites.find(atlasName); atlas != _cacheSprites.end())
        if (auto it = atlas->second.sprites.find(spriteName); it != atlas->second.sprites.end())
            sprite = it->second.Get();
    cb.Call(Prefix("LoadAtlasSprite"), atlasName, spriteName, sprite);
}

void ResourceSystem::CacheAtlas(const std::string& atlasName, platform::SpriteAtlas* atlas) {
    // A null atlas leaves the cache alone, so an older entry under the same name survives.
    if (!atlas) return;
    CachedAtlas entry;
    entry.atlas = atlas;
    const std::vector<platform::Sprite*> sprites = atlas->GetSprites();
    // Bounded by both the reported count and the vector's real size: a count of 5 with 4 sprites
    // returned stops after 4.
    for (int i = 0; i < atlas->spriteCount() && i < static_cast<int>(sprites.size()); ++i) {
        platform::Sprite* s = sprites[static_cast<std::size_t>(i)];
        // Names are stored without the clone mark, so a sprite called "icon(Clone)" is found when
        // a script asks for "icon".
        if (s) entry.sprites.emplace(WithoutClone(s->name()), platform::Ref<platform::Sprite>(s));
    }
    auto it = _cacheSprites.find(atlasName);
    if (it == _cacheSprites.end()) {
        _cacheSprites.emplace(atlasName, std::move(entry));
        return;
    }
    // The replaced map's load lets go of its atlas (the same atlas when two loads raced).
    platform::SpriteAtlas* old = it->second.atlas;
    // The new entry is in place before the old atlas is released, so the cache does not point at a
    // released one. Say two requests for "ui" both miss and both load: the first completion stores
    // its load, the second takes the slot and releases the first, leaving one load held for one
    // entry.
    it->second = std::move(entry);
    if (old)
        if (ContentSystem* content = ContentSystem::Current()) content->Release(old);
}

void ResourceSystem::ClearAtlasCache() {
    // The entries are moved out and the member emptied before the first release, so code reached
    // from Release finds no half-cleared cache. The explicit clear is needed because a moved-from
    // container has no guaranteed content.
    auto cache = std::move(_cacheSprites);
    _cacheSprites.clear();
    ContentSystem* content = ContentSystem::Current();
    // With no content system left there is nobody to release to, and the entries are simply
    // dropped with the local map.
    if (!content) return;
    for (auto& [name, entry] : cache)
        if (entry.atlas) content->Release(entry.atlas);
}

void ResourceSystem::LoadAtlasSprite(const std::string& atlasName, const std::string& spriteName,
                                     LuaHandleLoadAtlasSprite cb) {
    // A cached atlas is answered inside this call, while a miss is answered when the load
    // completes, so scripts must cope with both orders. A sprite missing from a cached atlas
    // answers null without loading the atlas again.
    if (_cacheSprites.count(atlasName)) {
        AnswerAtlasSprite(atlasName, spriteName, cb);
        return;
    }
    ContentSystem* content = Content("LoadAtlasSprite");
    if (!content) {
        cb.Call(Prefix("LoadAtlasSprite"), atlasName, spriteName, nullptr);
        return;
    }
    // The system can be destroyed while the atlas is loading; the Ref lets the handler notice that
    // and answer null instead of using a dead `this`.
    platform::Ref<ResourceSystem> self(this);
    content->LoadAssetAsync<platform::SpriteAtlas>(GetAssetPath(atlasName))
        .Completed(
            [self, atlasName, spriteName, cb](const platform::AsyncOperation<platform::SpriteAtlas*>& op) {
                ResourceSystem* system = self.Get();
                if (op.Status() != AsyncOperationStatus::Succeeded || !system) {
                    cb.Call(Prefix("LoadAtlasSprite"), atlasName, spriteName, nullptr);
                    return;
                }
                // Caching has to come first, because AnswerAtlasSprite looks only in the cache and
                // would otherwise answer null for an atlas that has just loaded.
                system->CacheAtlas(atlasName, op.Result());
                system->AnswerAtlasSprite(atlasName, spriteName, cb);
            });
}

void ResourceSystem::LoadAtlasAllSprites(const std::string& atlasName, LuaHandleLoadSpriteArray cb) {
    ContentSystem* content = Content("LoadAtlasAllSprites");
    if (!content) {
        cb.Call(Prefix("LoadAtlasAllSprites"), atlasName, std::nullopt);
        return;
    }
    // Neither reads nor fills the atlas cache: each call starts its own load. The sprites also
    // keep their stored names, so a "(Clone)" that LoadAtlasSprite would hide is visible here.
    content->LoadAssetAsync<platform::SpriteAtlas>(GetAssetPath(atlasName))
        .Completed([atlasName, cb](const platform::AsyncOperation<platform::SpriteAtlas*>& op) {
            platform::SpriteAtlas* atlas =
                op.Status() == AsyncOperationStatus::Succeeded ? op.Result() : nullptr;
            if (atlas)
                cb.Call(Prefix("LoadAtlasAllSprites"), atlasName, atlas->GetSprites());
            else
                cb.Call(Prefix("LoadAtlasAllSprites"), atlasName, std::nullopt);
        });
}

// ---- web pictures ---------------------------------------------------------------------------------

void ResourceSystem::LoadWebSprite(const std::string& path, LuaHandleLoadWebSprite cb) {
    // The whole path is the key, so two addresses that differ only in their query count as
    // different pictures. A hit is answered at once, inside the call.
    if (auto it = _webPicDic.find(path); it != _webPicDic.end()) {
        cb.Call(Prefix("LoadWebSprite"), path, it->second.get());
        return;
    }
    StartRoutine(LoadWebSpriteRoutine(path, std::move(cb)));
}

platform::Routine ResourceSystem::LoadWebSpriteRoutine(std::string path, LuaHandleLoadWebSprite cb) {
    auto request = platform::HttpClient::Shared().Get(path);
    // Other requests for the same path may start and finish during this wait, so the earlier cache
    // lookup no longer holds afterwards.
    co_await request;
    if (!request->Succeeded()) {
        platform::Log::Error(request->Error());
        co_return;
    }
    auto decoded = platform::Texture2D::Decode(request->Bytes(), path);
    if (!decoded) {
        platform::Log::Error(path + ": " + decoded.message());
        co_return;
    }
    std::unique_ptr<platform::Texture2D> texture = std::move(*decoded);
    // Taken before the ownership moves below. Moving a unique_ptr leaves the texture at the same
    // address, so this pointer stays good as long as the container keeps it.
    platform::Texture2D* answer = texture.get();
    // When two downloads of one path overlap, the first to finish becomes the cached picture and
    // the second is kept among the duplicates. Destroying either would leave its script with a
    // dangling pointer, since callbacks receive raw pointers.
    if (!_webPicDic.count(path))
        _webPicDic.emplace(path, std::move(texture));
    else
        m_WebPicDuplicates.push_back(std::move(texture));
    cb.Call(Prefix("LoadWebSprite"), path, answer);
}

// ---- scenes and updates ---------------------------------------------------------------------------

platform::Routine ResourceSystem::LoadScene(std::string sceneName) {
    ContentSystem* content = Content("LoadScene");
    if (!content) co_return;
    // Loading and activating are two separate awaited steps, so the new scene is switched to only
    // once its load has succeeded.
    auto load = content->LoadSceneAsync(sceneName, platform::LoadSceneMode::Single, false, 100);
    co_await load;
    if (load.Status() == AsyncOperationStatus::Succeeded) {
        auto activation = load.Result().ActivateAsync();
        co_await activation;
    }
    // The activation is taken from load.Result(), so the handle must last until that wait is over.
    // Placed after the branch, the release also covers a failed load.
    load.Release();
}

platform::Routine ResourceSystem::CheckUpdate(LuaHandleCheckUpdate callback) {
    // Stays empty until the catalogs have been updated, so the earlier answers all carry an empty
    // list. Success with size 0 and no keys means there is nothing to download.
    std::vector<std::string> keys;
    Logger::Info("开始检查更新");
    ContentSystem* content = Content("CheckUpdate");
    if (!content) {
        callback.Call(Prefix("CheckUpdate"), kFailed, std::int64_t{0}, keys);
        co_return;
    }
    auto check = content->CheckForCatalogUpdates();
    co_await check;
    // Declared outside the branches and left empty, because only the path that finds new catalogs
    // assigns it; the end of the routine tests for that.
    platform::AsyncOperation<std::vector<std::shared_ptr<platform::ResourceLocator>>> update;
    if (check.Status() != AsyncOperationStatus::Succeeded) {
        platform::Log::Error("ResourceManager:CheckUpdate Failed, CheckForCatalogUpdates Error");
        callback.Call(Prefix("CheckUpdate"), kFailed, std::int64_t{0}, keys);
    } else if (check.Result().empty()) {
        Logger::Info("当前已是最新版本");
        callback.Call(Prefix("CheckUpdate"), kSucceeded, std::int64_t{0}, keys);
    } else {
        Logger::Info("发现新版本");
        // The catalog list belongs to `check`, which is one reason that handle is released only at
        // the very end.
        update = content->UpdateCatalogs(check.Result());
        co_await update;
        if (update.Status() != AsyncOperationStatus::Succeeded) {
            Logger::Info("更新版本信息失败");
            callback.Call(Prefix("CheckUpdate"), kFailed, std::int64_t{0}, keys);
        } else {
            // Null locators are skipped. The keys arrive as views and are copied into strings, so
            // the list no longer depends on the locators once `update` is released.
            for (const auto& locator : update.Result())
                if (locator)
                    for (std::string_view key : locator->Keys()) keys.emplace_back(key);
            auto size = content->GetDownloadSize(keys);
            co_await size;
            if (size.Status() == AsyncOperationStatus::Succeeded) {
                // Megabytes are for the log line only: 1572864 bytes prints as "1.50mb", while the
                // callback gets the exact byte count.
                const float megabytes = static_cast<float>(size.Result()) / 1024.0f / 1024.0f;
                char text[64];
                std::snprintf(text, sizeof text, "%.2fmb", static_cast<double>(megabytes));
                Logger::Info(std::string("检查更新版本大小: ") + text);
                callback.Call(Prefix("CheckUpdate"), kSucceeded, size.Result(), keys);
            } else {
                Logger::Info("获取更新包大小失败");
                // The catalogs are already updated and `keys` is filled at this point, so this
                // failure, unlike the others, still hands over the list.
                callback.Call(Prefix("CheckUpdate"), kFailed, std::int64_t{0}, keys);
            }
            size.Release();
        }
    }
    // Calling Release on an operation that was never started is avoided by the validity test; a
    // failed update was started and is released as well.
    if (update.IsValid()) update.Release();
    check.Release();
}

platform::Routine ResourceSystem::DoUpdate(std::vector<std::string> items) {
    ContentSystem* content = Content("DoUpdate");
    if (!content) co_return;
    // Success or failure is written to the log and not passed back: a script that waits on the
    // routine learns only that the download has ended.
    auto download = content->DownloadDependencies(items);
    co_await download;
    if (download.Status() == AsyncOperationStatus::Succeeded)
        Logger::Info("下载最新版本完成");
    else
        Logger::Info("下载版本失败");
    download.Release();
}

// ---- registration ---------------------------------------------------------------------------------

namespace {

template <class F>
HostRoutine Host(const char* name, F make) {
    // The factory is stored, not run, so the work begins when the script starts the routine.
    // Values it needs must therefore be captured by copy.
    return HostRoutine{std::function<platform::Routine()>(std::move(make)), name};
}

}  // namespace

void RegisterResourceSystemTypes() {
    using namespace platform;
    RegisterDelegate<LuaHandleCheckUpdate>("LuaHandleCheckUpdate", {"status", "size", "keys"});
    auto b = Register<ResourceSystem>("ResourceSystem");
    b.Base<Behaviour>().Doc("Loads the downloadable content by short names and answers through callbacks.");
    RegisterSingletonMembers(b);
    // The lambdas take std::string and pass it on as the string_view that the path functions
    // expect.
    b.StaticMethod("GetAssetPath", [](const std::string& name) { return ResourceSystem::GetAssetPath(name); },
                   {"name"})
        .StaticMethod("GetPrefabPath",
                      [](const std::string& name) { return ResourceSystem::GetPrefabPath(name); }, {"name"})
        .Method("Initialize", &ResourceSystem::Initialize)
        .Method("CleanUnused", &ResourceSystem::CleanUnused)
        .Method("CleanAll", &ResourceSystem::CleanAll)
        .Method("Unload", &ResourceSystem::Unload, {"asset"})
        .Method("LoadPrefab", &ResourceSystem::LoadPrefab, {"file", "cb"})
        .Method("LoadPrefabAsync",
                [](ResourceSystem& r, const std::string& file, LuaHandleLoadPrefab cb) {
                    // `r` is only certain to exist during this call, so the factory keeps a Ref
                    // and looks again when it runs. If the system has died by then, an empty
                    // Routine is returned and the callback is not called.
                    Ref<ResourceSystem> self(&r);
                    return Host("LoadPrefabAsync", [self, file, cb]() -> Routine {
                        ResourceSystem* s = self.Get();
                        return s ? s->LoadPrefabAsync(file, cb) : Routine();
                    });
                },
                {"file", "cb"})
        .Doc("A routine: start it on CSCoroutine.")
        .Method("LoadPrefabsAsync",
                [](ResourceSystem& r, const std::vector<std::string>& files, LuaDelegateObject perCallback) {
                    Ref<ResourceSystem> self(&r);
                    return Host("LoadPrefabsAsync", [self, files, perCallback]() -> Routine {
                        ResourceSystem* s = self.Get();
                        return s ? s->LoadPrefabsAsync(files, perCallback) : Routine();
                    });
                },
                {"files", "perCallback"})
        .Doc("A routine: start it on CSCoroutine.")
        .Method("InstantiatePrefab", &ResourceSystem::InstantiatePrefab, {"file", "cb", {"parent", Value()}})
        .Method("InstantiatePrefabAsync",
                [](ResourceSystem& r, const std::string& file, LuaHandleLoadPrefab cb, Transform* parent) {
                    Ref<ResourceSystem> self(&r);
                    Ref<Transform> parentRef(parent);
                    // An empty parentRef alone is ambiguous: it can mean that no parent was given
                    // or that the parent has died. With no parent the flag is false and the
                    // instance is created unparented; with a dead one it is true and the callback
                    // gets null.
                    const bool hadParent = parent != nullptr;
                    return Host("InstantiatePrefabAsync",
                                [self, file, cb, parentRef, hadParent]() -> Routine {
                                    ResourceSystem* s = self.Get();
                                    if (s && hadParent && !parentRef) {
                                        // The parent died before the routine started: answer none,
                                        // as InstantiatePrefab does, instead of never answering.
                                        return [](std::string name, LuaHandleLoadPrefab callback) -> Routine {
                                            callback.Call(Prefix("InstantiatePrefabAsync"), name, nullptr);
                                            co_return;
                                        }(file, cb);
                                    }
                                    // Tested after the parent check, which already requires a live
                                    // system, so a dead system ends here whatever became of the
                                    // parent.
                                    if (!s) return Routine();
                                    return s->InstantiatePrefabAsync(file, cb, parentRef.Get());
                                });
                },
                {"file", "cb", {"parent", Value()}})
        .Doc("A routine: start it on CSCoroutine.")
        .Method("UnloadPrefabInstance", &ResourceSystem::UnloadPrefabInstance, {"obj"})
        .Method("LoadTexture", &ResourceSystem::LoadTexture, {"file", "cb"})
        .Method("LoadSprite", &ResourceSystem::LoadSprite, {"file", "cb"})
        .Method("LoadAllSprites", &ResourceSystem::LoadAllSprites, {"file", "cb"})
        .Method("LoadAtlasSprite", &ResourceSystem::LoadAtlasSprite, {"atlasName", "spriteName", "cb"})
        .Method("LoadAtlasAllSprites", &ResourceSystem::LoadAtlasAllSprites, {"atlasName", "cb"})
        .Method("LoadWebSprite", &ResourceSystem::LoadWebSprite, {"path", "cb"})
        .Method("LoadMaterial", &ResourceSystem::LoadMaterial, {"path", "cb"})
        .Method("LoadAudio", &ResourceSystem::LoadAudio, {"clipName", "cb"})
        .Method("LoadVideo", &ResourceSystem::LoadVideo, {"clipName", "cb"})
        .Method("LoadSpineSkeletonData", &ResourceSystem::LoadSpineSkeletonData, {"dataName", "cb"})
        .Method("LoadScene",
                [](ResourceSystem& r, const std::string& sceneName) {
                    Ref<ResourceSystem> self(&r);
                    // sceneName is a reference to the caller's string, so the capture copies it
                    // for the later start.
                    return Host("LoadScene", [self, sceneName]() -> Routine {
                        ResourceSystem* s = self.Get();
                        return s ? s->LoadScene(sceneName) : Routine();
                    });
                },
                {"sceneName"})
        .Doc("A routine: start it on CSCoroutine.")
        .Method("CheckUpdate",
                [](ResourceSystem& r, LuaHandleCheckUpdate callback) {
                    Ref<ResourceSystem> self(&r);
                    return Host("CheckUpdate", [self, callback]() -> Routine {
                        ResourceSystem* s = self.Get();
                        return s ? s->CheckUpdate(callback) : Routine();
                    });
                },
                {"callback"})
        .Doc("A routine: start it on CSCoroutine.")
        .Method("DoUpdate",
                [](ResourceSystem& r, const std::vector<std::string>& items) {
                    Ref<ResourceSystem> self(&r);
                    // The list is copied here, so changes the script makes to its own table before
                    // starting the routine do not alter what is downloaded.
                    return Host("DoUpdate", [self, items]() -> Routine {
                        ResourceSystem* s = self.Get();
                        return s ? s->DoUpdate(items) : Routine();
                    });
                },
                {"items"})
        .Doc("A routine: start it on CSCoroutine.");
}
