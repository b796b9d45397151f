#pragma once
// Scene registry and single-mode scene loads of the current world.
//
// A load builds the new scene from its registered source first (callbacks held back), then unloads every
// scene except the survivors' scene (OnDisable/OnDestroy), then activates the new one (Awake/OnEnable in
// hierarchy order) and runs the scene-loaded callbacks; Start follows in the next frame. A source that
// fails leaves the loaded scenes as they were.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/core/async_operation.h"
#include "platform/core/scene.h"

namespace platform {

enum class LoadSceneMode { Single = 0 };

class SceneManager {
public:
    // Builds the scene's objects with SceneObject::CreateObject (roots land in the scene being built);
    // false (or an exception) means the scene could not be made.
    using SceneBuilder = std::function<bool(Scene&)>;

    static void RegisterSceneSource(const std::string& name, SceneBuilder build);
    static void UnregisterSceneSource(const std::string& name);
    static bool HasSceneSource(const std::string& name);

    // Outside a frame the load happens at once; during a frame it happens at the end of the frame (the
    // objects running the caller are not torn down under it). False when no source has that name.
    static bool LoadScene(const std::string& name);
    // Activated at the end of a frame, one load per frame, by priority (higher first) and then request order;
    // waits at progress 0.9 while allowSceneActivation is false. Unknown names give a failed operation.
    static AsyncOperation<void> LoadSceneAsync(const std::string& name);

    static Scene& GetActiveScene();
    static int sceneCount();  // regular loaded scenes
    static Scene* GetSceneAt(int index);
    static Scene* GetSceneByName(const std::string& name);

    using SceneLoaded = std::function<void(Scene&, LoadSceneMode)>;
    using SceneUnloaded = std::function<void(Scene&)>;
    static std::uint64_t AddSceneLoaded(SceneLoaded callback);
    static void RemoveSceneLoaded(std::uint64_t id);
    static std::uint64_t AddSceneUnloaded(SceneUnloaded callback);
    static void RemoveSceneUnloaded(std::uint64_t id);
};

}  // namespace platform
