/*
 * Loads scenes by name from registered builder functions, replacing the regular scenes while the
 * survivors' scene stays. LoadScene either loads on the spot or queues the name, and
 * LoadSceneAsync queues an operation with a sequence number. RunSceneLoads works through both
 * queues and hands each name to LoadSceneNow, which builds, swaps, tears down and wakes in that
 * order. The queues, sources, scenes and listeners live in the WorldState of the current world.
 */
#include "platform/core/scene_manager.h"

#include <algorithm>

#include "platform/core/transform.h"
#include "platform/core/world_state.h"

namespace platform {
namespace {
WorldState& St() {
    return World::Current().state();
}
}  // namespace

// On an unknown name or a failed build this returns an error before scenes or active are changed.
// A failed build has still used up a scene handle number.
Status WorldState::LoadSceneNow(const std::string& name) {
    auto it = sources.find(name);
    if (it == sources.end())
        return Status::Error("Scene '" + name + "' couldn't be loaded because it has not been registered.");
    SceneManager::SceneBuilder build = it->second;  // the builder may (un)register sources
    auto scene = std::unique_ptr<Scene>(new Scene(name, nextSceneHandle++, Scene::Kind::Regular));
    Scene* fresh = scene.get();

    // 1. Build with callbacks held back (the scene is not live yet).
    Scene* outer = building;
    // The earlier value is put back after the build, so a load that runs inside another build
    // returns to the outer scene.
    building = fresh;
    bool ok = false;
    // With the depth above zero, a LoadScene call made by the builder is queued instead of
    // starting a second load in the middle of this one.
    ++callbackDepth;
    try {
        ok = build(*fresh);
    } catch (...) {
        // Swallowing the exception lets the depth and building be restored on this path too; it
        // then counts as a build that returned false.
        LogCurrentException("scene source", nullptr);
        ok = false;
    }
    --callbackDepth;
    building = outer;
    if (!ok) {
        DestroyAllRoots(*fresh);
        return Status::Error("Scene '" + name + "' could not be built.");
    }

    // 2. Unload every regular scene; the survivors stay.
    auto old = std::move(scenes);
    scenes.clear();
    scenes.push_back(std::move(scene));
    // Set before the old scenes are torn down, so an unload listener that asks for the active
    // scene gets the new one, which is not live yet.
    active = fresh;
    for (auto& s : old) {
        DestroyAllRoots(*s);
        // Cleared after the teardown, so the scene still reports itself as loaded while its roots
        // are being destroyed.
        s->m_Live = false;
        // Iterates over a copy because a listener may add or remove listeners. The copy is made
        // per scene, so a listener removed here is still called for this scene but not for the
        // next.
        auto callbacks = unloadedCallbacks;
        for (auto& entry : callbacks) {
            auto& cb = entry.second;
            Invoke("sceneUnloaded", nullptr, [&] { cb(*s); });
        }
        // Objects created by those callbacks in the dead scene have nowhere to live.
        DestroyAllRoots(*s);
        // Kept rather than freed here, so Scene pointers taken earlier don't dangle at once.
        deadScenes.push_back(std::move(s));
    }

    // 3. Wake the new scene in hierarchy order, then tell the listeners.
    fresh->m_Live = true;
    // Waking one root can destroy, move or deactivate a later one. The Refs are therefore resolved
    // again at each turn, and a root that is gone, in another scene or inactive is skipped.
    std::vector<Ref<SceneObject>> roots(fresh->m_Roots.begin(), fresh->m_Roots.end());
    for (auto& r : roots)
        if (SceneObject* o = r.Get(); o && o->m_Scene == fresh && o->activeInHierarchy()) ActivateTree(*o);
    auto callbacks = loadedCallbacks;
    for (auto& entry : callbacks) {
        auto& cb = entry.second;
        Invoke("sceneLoaded", nullptr, [&] { cb(*fresh, LoadSceneMode::Single); });
    }
    return Status::Ok();
}

// Runs the queued synchronous loads first, in request order, then at most one asynchronous load.
// If A and B were both queued, both are built and B replaces A within the same call.
void WorldState::RunSceneLoads() {
    // Emptied before the loop, so names queued while these loads run wait for the next call
    // instead of changing the list being walked.
    auto sync = std::move(pendingLoads);
    pendingLoads.clear();
    for (const std::string& name : sync) {
        if (Status loaded = LoadSceneNow(name); !loaded) Log::Error(loaded.message());
    }
    // One asynchronous activation per frame; one waiting for permission holds back the others.
    while (!asyncLoads.empty()) {
        // The comparison ranks the higher priority as smaller, with the lower seq breaking ties.
        // Priorities 0, 5, 5 with seq 0, 1, 2 pick the entry with seq 1.
        auto best = std::min_element(asyncLoads.begin(), asyncLoads.end(),
                                     [](const AsyncLoad& a, const AsyncLoad& b) {
                                         if (a.op.priority() != b.op.priority())
                                             return a.op.priority() > b.op.priority();
                                         return a.seq < b.seq;
                                     });
        // An entry without a valid operation is dropped and does not use up this frame's turn.
        if (!best->op.IsValid()) {
            asyncLoads.erase(best);
            continue;
        }
        // The entry stays queued and is considered again at the next call.
        if (!best->op.allowSceneActivation()) {
            best->op.SetProgress(0.9f);
            return;
        }
        // Taken out before the load, since a builder or listener may call LoadSceneAsync, and that
        // push_back could invalidate best.
        AsyncLoad load = std::move(*best);
        asyncLoads.erase(best);
        if (Status loaded = LoadSceneNow(load.scene)) {
            load.op.Succeed();
        } else {
            Log::Error(loaded.message());
            load.op.Fail(loaded.message());
        }
        return;
    }
}

void SceneManager::RegisterSceneSource(const std::string& name, SceneBuilder build) {
    St().sources[name] = std::move(build);
}

// A load already queued under this name will fail, because LoadSceneNow looks the name up again.
void SceneManager::UnregisterSceneSource(const std::string& name) {
    St().sources.erase(name);
}

bool SceneManager::HasSceneSource(const std::string& name) {
    return St().sources.count(name) != 0;
}

bool SceneManager::LoadScene(const std::string& name) {
    WorldState& st = St();
    if (!st.sources.count(name)) {
        Log::Error("Scene '" + name + "' couldn't be loaded because it has not been registered.");
        return false;
    }
    // True here means that the name was known and the request queued. If the build fails later,
    // the caller learns of it only through the log.
    if (st.inFrame || st.callbackDepth > 0) {
        st.pendingLoads.push_back(name);
        return true;
    }
    Status loaded = st.LoadSceneNow(name);
    if (!loaded) Log::Error(loaded.message());
    const bool ok = loaded.ok();
    st.FlushGraveyardIfIdle();
    return ok;
}

AsyncOperation<void> SceneManager::LoadSceneAsync(const std::string& name) {
    WorldState& st = St();
    if (!st.sources.count(name)) {
        std::string error = "Scene '" + name + "' couldn't be loaded because it has not been registered.";
        Log::Error(error);
        return AsyncOperation<void>::FromError(error, "LoadSceneAsync " + name);
    }
    auto op = AsyncOperation<void>::Create("LoadSceneAsync " + name);
    st.asyncLoads.push_back({name, op, st.asyncSeq++});
    return op;
}

Scene& SceneManager::GetActiveScene() {
    return *St().active;
}

int SceneManager::sceneCount() {
    return static_cast<int>(St().scenes.size());
}

Scene* SceneManager::GetSceneAt(int index) {
    auto& scenes = St().scenes;
    if (index < 0 || index >= static_cast<int>(scenes.size())) return nullptr;
    return scenes[static_cast<std::size_t>(index)].get();
}

// Regular scenes come first, so one that shares the survivors' name hides it. The result may be a
// scene that is not live yet when called during a load.
Scene* SceneManager::GetSceneByName(const std::string& name) {
    WorldState& st = St();
    for (auto& s : st.scenes)
        if (s->name() == name) return s.get();
    if (name == st.survivors->name()) return st.survivors.get();
    return nullptr;
}

// Both listener lists draw ids from one counter, so an id passed to the wrong Remove call matches
// nothing and removes nothing.
std::uint64_t SceneManager::AddSceneLoaded(SceneLoaded callback) {
    WorldState& st = St();
    st.loadedCallbacks.emplace_back(st.nextCallbackId, std::move(callback));
    return st.nextCallbackId++;
}

void SceneManager::RemoveSceneLoaded(std::uint64_t id) {
    std::erase_if(St().loadedCallbacks, [id](const auto& p) { return p.first == id; });
}

std::uint64_t SceneManager::AddSceneUnloaded(SceneUnloaded callback) {
    WorldState& st = St();
    st.unloadedCallbacks.emplace_back(st.nextCallbackId, std::move(callback));
    return st.nextCallbackId++;
}

void SceneManager::RemoveSceneUnloaded(std::uint64_t id) {
    std::erase_if(St().unloadedCallbacks, [id](const auto& p) { return p.first == id; });
}

}  // namespace platform
