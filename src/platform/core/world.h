#pragma once
// The world: object table, scenes, clocks and the frame loop. World::Current() is the engine layer's one
// global; the app makes one World and runs it, tests make one per test.
//
// Each frame, in order:
//  1. advance time (real clock paced to Time::targetFrameRate, or the virtual clock's fixed step);
//  2. Start for behaviours enabled since the last frame; fixed steps while the accumulator holds
//     fixedDeltaTime: FixedUpdate, then FixedStep hooks, then the queued contact notifications;
//  3. Input hooks;  4. posted tasks, then Pumps hooks (HTTP, content, SDK messages);
//  5. Start for behaviours not yet started, then Update in creation order;
//  6. routines waiting for the next frame, seconds, a condition, an operation or another routine resume;
//  7. Tweens hooks;  8. LateUpdate, then PostLateUpdate hooks;
//  9. end of frame: routines waiting for it resume, EndOfFrame hooks, deferred destroys, scene loads;
// 10. Render hooks (the renderer, when one is on).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/collision.h"
#include "platform/core/routine.h"

namespace platform {

class Object;
struct WorldState;

enum class ClockMode { Real, Virtual };
enum class FramePhase { FixedStep, Input, Pumps, Tweens, PostLateUpdate, EndOfFrame, Render };

class World {
public:
    World();
    ~World();  // Shutdown(), then frees everything
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world made last and not yet destroyed. Current() must not be called without one.
    static World& Current();
    static World* CurrentOrNull();

    // Clock. Under the virtual clock each frame advances by the virtual step (default: 1 / targetFrameRate,
    // 1/60 when unpaced) without sleeping, so a run is reproducible.
    void SetClock(ClockMode mode);
    ClockMode clock() const;
    void SetVirtualStep(double seconds);  // 0 restores the default

    // Hooks let other modules run in the frame without core knowing them. Ids are never reused; removing
    // an unknown id does nothing; a hook may remove itself while it runs.
    using HookId = std::uint64_t;
    HookId AddFrameHook(FramePhase phase, std::function<void()> hook);
    void RemoveFrameHook(HookId id);
    // Run once by Start(), before the first scene loads, in the order added.
    void AddStartupHook(std::function<void()> hook);
    // Run once at the very end of Shutdown(), after every quit notification and destroy callback, in the
    // order added: the place to close what those callbacks may still write to (the log file).
    void AddShutdownHook(std::function<void()> hook);
    // Any thread: runs on the main thread at the start of the pumps phase of the next frame.
    void Post(std::function<void()> task);

    // Startup hooks (once), then loads `firstScene` when given. Step() calls Start() when nobody did.
    void Start(const std::string& firstScene = {});
    bool started() const;
    // One frame.
    void Step();
    // Frames until `frames` ran or Quit(); returns the frames run.
    int RunFrames(int frames);
    // Frames until `seconds` of unscaled game time passed (from now) or Quit().
    void RunSeconds(double seconds);
    // Frames until `done()` is true (tested after each frame), `maxFrames` ran (< 0: no limit) or Quit();
    // returns whether `done()` became true.
    bool RunUntil(const std::function<bool()>& done, int maxFrames = -1);
    // Frames until Quit().
    void Run();

    // Asks the run to end after the current frame.
    void Quit();
    bool quitRequested() const;
    // OnApplicationQuit to every behaviour on an active object, then every object is destroyed with its
    // callbacks and every routine stopped. Runs once.
    void Shutdown();
    bool isShutDown() const;

    // Sent to the behaviours on objects active in the hierarchy, in creation order.
    void SendApplicationFocus(bool hasFocus);
    void SendApplicationPause(bool paused);
    // Delivered to the behaviours on the target (active) object after the next fixed step's FixedUpdate.
    void QueueContact(ContactEvent contact);

    // A routine owned by no behaviour: it ends when it finishes, is stopped or the world shuts down.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);

    Object* FindObjectFromInstanceID(int instanceId) const;
    std::size_t objectCount() const;  // live objects in the table
    bool inFrame() const;

    WorldState& state() { return *m_State; }

private:
    std::unique_ptr<WorldState> m_State;
    World* m_Previous = nullptr;
};

}  // namespace platform
