#pragma once
// The service through which scripts and shell components load downloadable content: templates and their
// instances, textures, sprites, atlas sprites, materials, audio and video clips, skeleton data, scenes
// and web pictures. Short names become content addresses (GetAssetPath, GetPrefabPath); every load answers
// through its callback with the name the caller passed, on the main thread, later, except cache hits
// (atlas sprites, web pictures), which answer inside the call. Failed loads answer with none.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lua/lua_delegates.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"
#include "shell/singleton.h"

namespace platform {
class Object;
class SceneObject;
class Transform;
class Texture2D;
class Sprite;
class SpriteAtlas;
class ContentSystem;
}  // namespace platform

// status (1 succeeded, 2 failed), bytes to download, the content keys the update covers.
struct LuaHandleCheckUpdate
    : platform::LuaFunction<void(int, std::int64_t, const std::vector<std::string>&)> {
    using LuaFunction::LuaFunction;
};

class ResourceSystem : public Singleton<ResourceSystem> {
public:
    // The content system's operation status as the update-check callback reports it.
    static constexpr int kSucceeded = 1;
    static constexpr int kFailed = 2;

    ResourceSystem();
    ~ResourceSystem() override;
    // Copies made by Instantiate start with empty caches.
    ResourceSystem& operator=(const ResourceSystem& o) {
        Singleton::operator=(o);
        return *this;
    }

    // "ui/Shop" -> "Assets/Contents/ui/Shop"; a name already under the content root, or an absolute path,
    // is used unchanged; an empty name gives the root alone.
    static std::string GetAssetPath(std::string_view name);
    // The content address with ".prefab" appended unless the last segment's extension is exactly that.
    static std::string GetPrefabPath(std::string_view name);

    void Initialize();
    void CleanUnused();
    void CleanAll();
    void Unload(platform::Object* asset);

    void LoadPrefab(const std::string& file, LuaHandleLoadPrefab cb);
    platform::Routine LoadPrefabAsync(std::string file, LuaHandleLoadPrefab cb);
    platform::Routine LoadPrefabsAsync(std::vector<std::string> files, LuaDelegateObject perCallback);
    void InstantiatePrefab(const std::string& file, LuaHandleLoadPrefab cb, platform::Transform* parent);
    platform::Routine InstantiatePrefabAsync(std::string file, LuaHandleLoadPrefab cb,
                                             platform::Transform* parent);
    void UnloadPrefabInstance(platform::SceneObject* obj);

    void LoadTexture(const std::string& file, LuaHandleLoadTexture cb);
    void LoadSprite(const std::string& file, LuaHandleLoadSprite cb);
    void LoadAllSprites(const std::string& file, LuaHandleLoadSpriteArray cb);
    void LoadAtlasSprite(const std::string& atlasName, const std::string& spriteName,
                         LuaHandleLoadAtlasSprite cb);
    void LoadAtlasAllSprites(const std::string& atlasName, LuaHandleLoadSpriteArray cb);
    void LoadWebSprite(const std::string& path, LuaHandleLoadWebSprite cb);
    void LoadMaterial(const std::string& path, LuaHandleLoadMaterial cb);
    void LoadAudio(const std::string& clipName, LuaHandleLoadAudioClip cb);
    void LoadVideo(const std::string& clipName, LuaHandleLoadVideoClip cb);
    void LoadSpineSkeletonData(const std::string& dataName, LuaDelagateLoadSpineSkeletonData cb);

    // Replaces the loaded scenes with the catalog's scene at that address (priority 100), activating it
    // once loaded.
    platform::Routine LoadScene(std::string sceneName);
    // Catalog update check, catalog update and download size, reported through the callback.
    platform::Routine CheckUpdate(LuaHandleCheckUpdate callback);
    // Downloads everything the keys depend on, as one union.
    platform::Routine DoUpdate(std::vector<std::string> items);

    // Cache contents, for tests and diagnostics.
    bool HasCachedAtlas(const std::string& atlasName) const { return _cacheSprites.count(atlasName) != 0; }
    std::size_t CachedWebPictureCount() const { return _webPicDic.size(); }

protected:
    void OnDestroy() override;

private:
    struct CachedAtlas {
        platform::SpriteAtlas* atlas = nullptr;  // held once by the load that filled the entry
        std::map<std::string, platform::Ref<platform::Sprite>> sprites;
    };

    platform::ContentSystem* Content(const char* operation) const;
    void CacheAtlas(const std::string& atlasName, platform::SpriteAtlas* atlas);
    void AnswerAtlasSprite(const std::string& atlasName, const std::string& spriteName,
                           const LuaHandleLoadAtlasSprite& cb) const;
    void ClearAtlasCache();
    platform::Routine LoadWebSpriteRoutine(std::string path, LuaHandleLoadWebSprite cb);

    std::map<std::string, CachedAtlas> _cacheSprites;
    std::map<std::string, std::unique_ptr<platform::Texture2D>> _webPicDic;
    // Pictures of a URL fetched twice at once: the cache keeps the first, each caller keeps its own.
    std::vector<std::unique_ptr<platform::Texture2D>> m_WebPicDuplicates;
};
