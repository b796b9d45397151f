// Clocks, time values, the frame loop's phase order and run control.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/core/scene_manager.h"
#include "platform/core/scene_object.h"
#include "platform/core/time.h"
#include "probe.h"

using namespace platform;
using namespace coretest;

namespace {

// Seventeen significant digits are enough to tell any two doubles apart, so equal trace strings
// mean equal values and not just close ones. Output longer than the buffer is cut.
std::string Fmt(const char* what, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s=%.17g", what, v);
    return buf;
}

// A small game: a spawner routine on scaled seconds, movers integrating deltaTime, fixed steps counted,
// delayed destroys and a time-scale change half way.
class Mover : public Behaviour {
public:
    float speed = 1.0f;
    int fixedSteps = 0;
    void FixedUpdate() override { ++fixedSteps; }
    void Update() override { transform().Translate({speed * Time::deltaTime(), 0, 0}); }
    // The line holds the frame, the summed movement and the fixed step count, so a drift in any of
    // them shows up when traces are compared.
    void OnDestroy() override {
        Trace().push_back(name() + " gone at frame " + std::to_string(Time::frameCount()) + " x " +
                          Fmt("", transform().position().x) + " fixed " + std::to_string(fixedSteps));
    }
};

class Spawner : public Behaviour {
public:
    void Start() override {
        // The lambda captures nothing and takes self as a parameter. The closure is a temporary
        // that is gone when the routine resumes, whereas parameters are kept in the coroutine's
        // frame.
        StartRoutine([](Spawner* self) -> Routine {
            for (int i = 0; i < 6; ++i) {
                co_await WaitForSeconds{0.15f};
                SceneObject* o = SceneObject::CreateObject("m" + std::to_string(i));
                o->AddComponent<Mover>()->speed = 1.0f + i;
                // The delay is longer than the 0.15 s between spawns, so several movers are alive
                // at once.
                Object::Destroy(o, 0.4f);
                Trace().push_back("spawn " + std::to_string(i) + " " + Fmt("t", Time::timeAsDouble()));
                // From here on time runs at half speed: each remaining 0.15 s wait takes 0.3 s of
                // unscaled time.
                if (i == 2) Time::SetTimeScale(0.5f);
            }
            // Not slowed by the time scale, so this wait takes 0.3 s even at half speed.
            co_await WaitForSecondsRealtime{0.3f};
            Trace().push_back(Fmt("realtime", Time::realtimeSinceStartup()));
            (void)self;
        }(this));
    }
};

std::vector<std::string> RunGame(double step) {
    VirtualWorld vw(step);
    SceneObject::CreateObject("spawner")->AddComponent<Spawner>();
    // 150 frames at 1/60 s are 2.5 s. The spawns end near 3 x 0.15 + 3 x 0.3 = 1.35 s, and the
    // last mover goes at most about 0.8 s later, so the whole story fits.
    vw.world.RunFrames(150);
    Trace().push_back(Fmt("time", Time::timeAsDouble()) + " " + Fmt("unscaled", Time::unscaledTime()) +
                      " frames " + std::to_string(Time::frameCount()));
    // The result is made before the world is torn down, so whatever teardown traces is not in it.
    return Trace();
}

// Compares two complete runs. This needs the trace to start empty for each one, or the second
// would also hold the first.
TEST(VirtualClock, SameInputsSameTrace) {
    auto first = RunGame(1.0 / 60.0);
    auto second = RunGame(1.0 / 60.0);
    EXPECT_EQ(first, second);
    EXPECT_GE(first.size(), 14u);  // six spawns, six removals, the realtime wait and the summary
}

TEST(VirtualClock, TimeValuesFollowTheStepAndTheScale) {
    VirtualWorld vw(0.1);
    vw.world.RunFrames(10);
    EXPECT_EQ(Time::frameCount(), 10);
    EXPECT_NEAR(Time::timeAsDouble(), 1.0, 1e-9);
    EXPECT_NEAR(Time::realtimeSinceStartup(), 1.0, 1e-9);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.1f);
    // The scale takes effect in the next step: 0.1 x 0.25 = 0.025 is added to the scaled time,
    // giving 1.025, while the unscaled time gains the full 0.1.
    Time::SetTimeScale(0.25f);
    vw.world.Step();
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.025f);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.1f);
    EXPECT_NEAR(Time::timeAsDouble(), 1.025, 1e-6);
    EXPECT_NEAR(Time::unscaledTime(), 1.1, 1e-6);
    // A negative scale is held at zero, so time can stop but not run backwards.
    Time::SetTimeScale(-3.0f);
    EXPECT_EQ(Time::timeScale(), 0.0f);
}

TEST(VirtualClock, FixedStepsFollowScaledTime) {
    struct Case {
        const char* name;
        double step;
        float scale;
        int frames;
        int expectedFixed;
    };
    // A fixed step is 0.02 s of scaled time. Sixty frames of 1/60 s make 1 s and thus 50 steps; 50
    // frames of 0.02 s at half speed make 0.5 s and thus 25.
    const Case cases[] = {
        {"one per frame", 0.02, 1.0f, 50, 50},
        {"sixty fps", 1.0 / 60.0, 1.0f, 60, 50},
        {"half speed", 0.02, 0.5f, 50, 25},
        {"paused", 0.02, 0.0f, 50, 0},
        {"long frames are cut to maximumDeltaTime", 1.0, 1.0f, 3, 50},  // 3 x 1/3 s, not 3 s
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualWorld vw(c.step);
        Time::SetTimeScale(c.scale);
        Mover* m = SceneObject::CreateObject("m")->AddComponent<Mover>();
        float insideFixed = 0;
        // Records what deltaTime reads inside FixedUpdate, where it must be the fixed step
        // whatever the frame's length or the scale.
        class Peek : public Behaviour {
        public:
            float* out = nullptr;
            void FixedUpdate() override { *out = Time::deltaTime(); }
        };
        SceneObject::CreateObject("p")->AddComponent<Peek>()->out = &insideFixed;
        vw.world.RunFrames(c.frames);
        EXPECT_EQ(m->fixedSteps, c.expectedFixed);
        // The paused case runs no fixed step, so there is no recorded value to check.
        if (c.expectedFixed) {
            EXPECT_FLOAT_EQ(insideFixed, 0.02f);
        }
    }
}

TEST(VirtualClock, StepFollowsTheTargetFrameRate) {
    // A step of zero leaves the frame length to the target rate, whereas the other tests here that
    // pass a step set the length themselves.
    VirtualWorld vw(0.0);
    Time::SetTargetFrameRate(10);  // the virtual step follows the target: 0.1 s per frame
    vw.world.RunFrames(100);
    EXPECT_NEAR(Time::realtimeSinceStartup(), 10.0, 1e-9);
}

TEST(RealClock, PacedToTheTargetFrameRate) {
    World world;
    world.SetClock(ClockMode::Real);
    Time::SetTargetFrameRate(50);
    auto begin = std::chrono::steady_clock::now();
    world.RunFrames(5);
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    EXPECT_GE(wall, 0.08);  // at least four full periods between five frames
    EXPECT_GE(Time::realtimeSinceStartup(), 0.08);
    EXPECT_GT(Time::unscaledTime(), 0.0f);
}

TEST(FrameLoop, PhasesRunInOrder) {
    VirtualWorld vw;
    auto hook = [&](FramePhase p, const char* name) {
        vw.world.AddFrameHook(p, [name] { Trace().push_back(name); });
    };
    // Registered out of order on purpose: the expected trace can then come from the phases alone,
    // not from the order of registration.
    hook(FramePhase::EndOfFrame, "EndOfFrame");
    hook(FramePhase::Tweens, "Tweens");
    hook(FramePhase::PostLateUpdate, "PostLateUpdate");
    hook(FramePhase::Pumps, "Pumps");
    hook(FramePhase::Input, "Input");
    hook(FramePhase::FixedStep, "FixedStep");
    AddProbe(SceneObject::CreateObject("p"), "P");
    vw.world.Post([] { Trace().push_back("posted"); });
    // Drops the probe's Awake and OnEnable, which were recorded when it was added.
    Trace().clear();
    vw.world.Step();
    // Work posted from outside runs between the Input hooks and the Pumps hooks, ahead of Update,
    // so behaviours see its effects in the same frame.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"P.Start", "P.FixedUpdate", "FixedStep", "Input", "posted",
                                                 "Pumps", "P.Update", "Tweens", "P.LateUpdate",
                                                 "PostLateUpdate", "EndOfFrame"}));
}

TEST(FrameLoop, HooksCanRemoveThemselvesAndPostsComeFromAnyThread) {
    VirtualWorld vw;
    int calls = 0;
    World::HookId id = 0;
    // The hook captures id by reference because the value is known only once AddFrameHook has
    // returned. Removing itself happens while the loop is running the hooks, and the following
    // frames must not call it again.
    id = vw.world.AddFrameHook(FramePhase::Pumps, [&] {
        ++calls;
        vw.world.RemoveFrameHook(id);
    });
    std::thread worker([&] { vw.world.Post([] { Trace().push_back("from worker"); }); });
    // Joined before the first frame, so the post is certain to be queued by then. Its body runs in
    // the loop, not on the worker.
    worker.join();
    vw.world.RunFrames(3);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Trace(), std::vector<std::string>{"from worker"});
}

TEST(FrameLoop, RunControls) {
    VirtualWorld vw(0.1);
    vw.world.RunSeconds(1.0);
    EXPECT_EQ(Time::frameCount(), 10);
    EXPECT_TRUE(vw.world.RunUntil([] { return Time::frameCount() == 15; }));
    EXPECT_EQ(Time::frameCount(), 15);
    // The limit of 4 frames ends the wait: frames 16 to 19 run, and false says that the condition
    // was not met.
    EXPECT_FALSE(vw.world.RunUntil([] { return false; }, 4));
    EXPECT_EQ(Time::frameCount(), 19);

    class Quitter : public Behaviour {
    public:
        void Update() override {
            if (Time::frameCount() == 22) World::Current().Quit();
        }
    };
    SceneObject::CreateObject("q")->AddComponent<Quitter>();
    // Starting from frame 19, the quit comes in frame 22, so three of the hundred frames were run.
    EXPECT_EQ(vw.world.RunFrames(100), 3);  // the frame that asked to quit still completes
    EXPECT_TRUE(vw.world.isShutDown());
    // A step after shutdown does nothing, and the frame count stays at 22.
    vw.world.Step();
    EXPECT_EQ(Time::frameCount(), 22);
}

TEST(FrameLoop, StartupHooksRunBeforeTheFirstScene) {
    VirtualWorld vw;
    // Registering just stores the builder. It runs when Start asks for the scene, and by then the
    // startup hook must have made the boot object.
    SceneManager::RegisterSceneSource("First", [](Scene&) {
        Trace().push_back("scene built; boot " +
                          std::string(SceneObject::Find("__Boot__") ? "exists" : "missing"));
        return true;
    });
    vw.world.AddStartupHook([] {
        SceneObject* boot = SceneObject::CreateObject("__Boot__");
        // Keeps the boot object out of the teardown that comes with a scene change.
        Object::DontDestroyOnLoad(boot);
        AddProbe(boot, "Boot", false);
    });
    vw.world.Start("First");
    vw.world.Start();  // hooks run once
    // There is no Boot.Start, because Start of the world loads the scene but runs no frame.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"Boot.Awake", "Boot.OnEnable", "scene built; boot exists"}));
}

}  // namespace
