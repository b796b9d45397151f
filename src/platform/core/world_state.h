/*
 * Gathers the mutable state of one world in a single struct, which World owns and hands out
 * through state(). Work requested during a frame waits in queues such as startQueue, contacts,
 * posted, pendingLoads and pendingDestroys until the frame loop reaches the matching phase. Invoke
 * wraps user callbacks and counts how deeply they nest, which matters for when dead objects may be
 * freed. Only posted has a mutex, so the other members belong to the main thread.
 */
#pragma once
// Internal: everything a world holds. Only core's own sources include this.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/async_operation.h"
#include "platform/core/behaviour.h"
#include "platform/core/collision.h"
#include "platform/core/log.h"
#include "platform/core/ref.h"
#include "platform/core/routine_scheduler.h"
#include "platform/core/scene.h"
#include "platform/core/scene_manager.h"
#include "platform/core/scene_object.h"
#include "platform/core/status.h"
#include "platform/core/world.h"

namespace platform {

struct TimeState {
    // The running totals are doubles: at 131072 s a float can only move in steps of 1/64 s, so
    // adding a 1/60 s frame to it would be rounded badly.
    double time = 0.0;
    double unscaledTime = 0.0;
    double virtualRealtime = 0.0;
    // Time not yet spent on fixed steps: 0.05 with a step of 0.02 pays for two steps and leaves
    // 0.01 for later frames.
    double fixedAccumulator = 0.0;
    float deltaTime = 0.0f;
    float unscaledDeltaTime = 0.0f;
    float timeScale = 1.0f;
    float fixedDeltaTime = 0.02f;
    float maximumDeltaTime = 1.0f / 3.0f;
    int frameCount = 0;
    int targetFrameRate = -1;
    bool inFixedStep = false;
};

struct WorldState {
    struct Slot {
        Object* object = nullptr;
        std::uint32_t generation = 0;
    };
    // Shared ownership and the removed flag matter because a hook may remove itself while it runs;
    // erasing it on the spot would destroy fn in mid-call.
    struct Hook {
        World::HookId id = 0;
        std::function<void()> fn;
        bool removed = false;
    };
    struct PendingDestroy {
        Ref<Object> target;
        double due = 0.0;
    };
    struct AsyncLoad {
        std::string scene;
        AsyncOperation<void> op;
        std::uint64_t seq = 0;
    };

    explicit WorldState(World& w);

    World& world;
    std::uint32_t epoch = 0;

    // Object table.
    std::vector<Slot> slots;
    std::vector<std::uint32_t> freeSlots;
    std::unordered_map<int, std::uint32_t> idToSlot;
    int nextInstanceId = 1;
    void Register(Object& o);
    void ReleaseSlot(Object& o);

    // Scene objects are owned here; destroyed objects and components wait in the graveyard until no engine
    // or user code can be on the stack with them.
    std::vector<std::unique_ptr<SceneObject>> owned;
    std::vector<std::unique_ptr<Object>> graveyard;
    // Nested Invoke calls take this to 2 and back to 1, so it reaches 0 only when the outermost
    // callback has returned. Freeing the graveyard earlier could delete an object whose method is
    // still on the stack.
    int callbackDepth = 0;
    void FlushGraveyardIfIdle();
    void FlushGraveyard();

    // Scenes.
    std::vector<std::unique_ptr<Scene>> scenes;  // regular loaded scenes, [0] active
    std::unique_ptr<Scene> survivors;
    std::unique_ptr<Scene> templates;
    std::vector<std::unique_ptr<Scene>> deadScenes;  // unloaded; freed with the graveyard
    // Not an owner: unloading the scene it points to must also reset or move it.
    Scene* active = nullptr;
    Scene* building = nullptr;
    int nextSceneHandle = 1;
    std::unordered_map<std::string, SceneManager::SceneBuilder> sources;
    // std::function has no equality test, so the id is what identifies a callback for removal.
    std::vector<std::pair<std::uint64_t, SceneManager::SceneLoaded>> loadedCallbacks;
    std::vector<std::pair<std::uint64_t, SceneManager::SceneUnloaded>> unloadedCallbacks;
    std::uint64_t nextCallbackId = 1;
    std::vector<std::string> pendingLoads;
    std::vector<AsyncLoad> asyncLoads;
    std::uint64_t asyncSeq = 0;
    // Null while neither pointer is set, which is how a new state starts.
    Scene* TargetScene() const { return building ? building : active; }
    Status LoadSceneNow(const std::string& name);
    void RunSceneLoads();

    // Behaviours, in creation order.
    std::vector<Behaviour*> all, updates, lateUpdates, fixedUpdates;
    std::size_t unlisted = 0;
    std::vector<Ref<Behaviour>> startQueue;
    void List(Behaviour& b);
    void Unlist(Behaviour& b);
    void CompactLists();
    void RunStarts();
    // Has no body here, so only a source file that sees the definition can instantiate it.
    template <class Call>
    void Dispatch(std::vector<Behaviour*>& list, const char* what, Call call);

    // Lifecycle.
    SceneObject* NewSceneObject(const std::string& name, Transform* parent, Scene* scene, bool rect);
    void AwakeAndEnable(Behaviour& b);
    void ActivateTree(SceneObject& o);
    void DeactivateTree(SceneObject& o);
    // Runs the transition `change` causes in `o`'s active-in-hierarchy state.
    void ApplyActivation(SceneObject& o, bool wasActive);
    void DestroyObjectNow(SceneObject& o);
    void DestroyComponentNow(Component& c);
    void DestroyNow(Object& o);
    void SetSceneRecursive(SceneObject& o, Scene* scene);
    static void RemoveRoot(Scene& scene, SceneObject& o);
    static void MarkDying(SceneObject& o);
    // Destroys every root of the scene, including roots that callbacks add meanwhile (a few rounds).
    void DestroyAllRoots(Scene& scene);
    // Instantiate: the copy is built under a template root, then placed and woken.
    struct ClonePair {
        const Component* source;
        Component* target;
        const ComponentFactory::Entry* entry;
    };
    SceneObject* CloneTree(const SceneObject& src, Transform* parent, CloneMap& map,
                           std::vector<ClonePair>& pairs);
    SceneObject* BuildCopy(const SceneObject& original);
    void PlaceCopy(SceneObject& clone, Transform* parent);
    std::vector<PendingDestroy> pendingDestroys;
    void RunDeferredDestroys();

    // Hooks.
    std::array<std::vector<std::shared_ptr<Hook>>, 7> hooks;
    // One entry per FramePhase, as in hooks: seven, from FixedStep (0) to Render (6). A new phase
    // needs both sizes raised.
    std::array<bool, 7> hooksRunning{};
    World::HookId nextHookId = 1;
    void RunHooks(FramePhase phase);
    std::vector<std::function<void()>> startupHooks;
    std::vector<std::function<void()>> shutdownHooks;
    // Guards posted, since Post may come from any thread. Tasks must run with it released: one
    // that calls Post would otherwise lock it twice.
    std::mutex postMutex;
    std::vector<std::function<void()>> posted;

    // Clock.
    TimeState time;
    ClockMode clock = ClockMode::Real;
    double virtualStep = 0.0;
    std::chrono::steady_clock::time_point startWall;
    std::chrono::steady_clock::time_point lastFrameWall;
    std::chrono::steady_clock::time_point nextDeadline;
    double Realtime() const;
    void AdvanceTime();

    bool started = false;
    bool inFrame = false;
    bool quit = false;
    bool shutDown = false;
    std::vector<ContactEvent> contacts;
    void DeliverContacts();
    // The last data member, so it is destroyed before the object table and the scenes above.
    RoutineScheduler routines;

    // Runs a user callback: exceptions are logged, never propagated into the frame loop.
    template <class F>
    void Invoke(const char* what, const Object* context, F&& f) {
        ++callbackDepth;
        try {
            f();
        } catch (...) {
            LogCurrentException(what, context);
        }
        --callbackDepth;
    }
    // Receives no exception argument, so it must be called inside a catch block, while the
    // exception is still current.
    static void LogCurrentException(const char* what, const Object* context);
};

}  // namespace platform
