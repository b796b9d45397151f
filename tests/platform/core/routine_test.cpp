// Routines: start, every wait kind, nesting, stopping, and frames freed.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "probe.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/time.h"

using namespace platform;
using namespace coretest;

namespace {

// Runs coroutines on a virtual clock and checks the exact frame in which they resume, stop and
// free their locals. A Fixture owns a world with 0.1 s frames and one object whose Host the
// routines are started on; Steps is the usual body and writes label@frame entries into the shared
// trace through Note. Guard counts the coroutine locals still alive, which tells a routine that
// merely stopped from one whose frame was freed as well. The trace and the guard count are
// process-wide, so they must be reset before a test relies on them. Work done before the first
// Step is recorded as frame 0.
class Host : public Behaviour {};

// Counts live routine locals: a frame that is not freed leaves its guard alive (and LeakSanitizer reports
// it).
struct Guard {
    static int& Alive() {
        static int n = 0;
        return n;
    }
    Guard() { ++Alive(); }
    ~Guard() { --Alive(); }
    // An implicit copy would skip the increment but still run the decrement, and the count would
    // drift below the truth.
    Guard(const Guard&) = delete;
};

// The frame suffix lets one comparison check order and timing together: "a1@1" means step 1 of "a"
// ran in frame 1.
void Note(const std::string& s) {
    Trace().push_back(s + "@" + std::to_string(Time::frameCount()));
}

// Suspends n times and leaves n + 1 entries: Steps("a", 2) gives a0, a1 and a.end in three
// successive frames, and n = 0 never suspends. The name is taken by value because the body reads
// it after suspensions, when a caller's temporary would be gone.
Routine Steps(std::string name, int n) {
    Guard g;
    auto big = std::make_unique<int[]>(1024);  // a heap local: leaks show under ASan if the frame is lost
    for (int i = 0; i < n; ++i) {
        Note(name + std::to_string(i));
        co_await NextFrame{};
    }
    Note(name + ".end");
}

// Member order matters: the world must exist before the object and its Host are created in it, and
// reverse destruction takes the world down last. The obj and host pointers do not own anything, so
// a test may destroy what they point to, as long as it stops using them.
struct Fixture {
    VirtualWorld vw{0.1};
    SceneObject* obj = SceneObject::CreateObject("host");
    Host* host = obj->AddComponent<Host>();
    // A routine leaked by an earlier test would otherwise shift the counts of this one.
    Fixture() { Guard::Alive() = 0; }
    ~Fixture() {}
};

TEST(Routine, RunsAtOnceToTheFirstSuspension) {
    Fixture f;
    RoutineHandle h = f.host->StartRoutine(Steps("a", 2));
    EXPECT_EQ(Trace(), std::vector<std::string>{"a0@0"});
    EXPECT_TRUE(h.IsRunning());
    f.vw.world.RunFrames(2);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"a0@0", "a1@1", "a.end@2"}));
    EXPECT_FALSE(h.IsRunning());
    EXPECT_EQ(Guard::Alive(), 0);
}

// With n = 0 the loop is skipped, so the whole body, including the guard's destructor, runs before
// StartRoutine returns. The handle must cope with a routine that was over before the caller
// received it.
TEST(Routine, ARoutineWithoutSuspensionFinishesInsideStart) {
    Fixture f;
    RoutineHandle h = f.host->StartRoutine(Steps("z", 0));
    EXPECT_FALSE(h.IsRunning());
    EXPECT_EQ(Trace(), std::vector<std::string>{"z.end@0"});
    EXPECT_EQ(Guard::Alive(), 0);
}

// Resume frame of each wait kind, with the virtual clock at 0.1 s per frame.
TEST(Routine, WaitKindsResumeInTheExpectedFrame) {
    struct Case {
        const char* name;
        float timeScale;
        std::function<Routine(bool& flag, AsyncOperation<int>& op)> make;
        int completeOpInFrame;  // 0: never
        int setFlagInFrame;     // 0: never
        int expectedFrame;      // -1: still waiting after 20 frames
    };
    // Times follow from 0.1 s per frame: 0.25 s is first reached in frame 3 (0.3 s), and at scale
    // 0.5 each frame adds 0.05 s, so in frame 5. The boundary row is sensitive to rounding: adding
    // 0.1 ten times in double arithmetic gives slightly less than 1, which a plain running sum
    // would resolve one frame late.
    const Case cases[] = {
        {"next frame", 1.0f, [](bool&, AsyncOperation<int>&) -> Routine { co_await NextFrame{}; }, 0, 0, 1},
        {"end of frame (the first frame's)", 1.0f,
         [](bool&, AsyncOperation<int>&) -> Routine { co_await WaitForEndOfFrame{}; }, 0, 0, 1},
        {"seconds, scale 1", 1.0f,
         [](bool&, AsyncOperation<int>&) -> Routine { co_await WaitForSeconds{0.25f}; }, 0, 0, 3},
        {"seconds, scale 0.5", 0.5f,
         [](bool&, AsyncOperation<int>&) -> Routine { co_await WaitForSeconds{0.25f}; }, 0, 0, 5},
        {"seconds, scale 0 never", 0.0f,
         [](bool&, AsyncOperation<int>&) -> Routine { co_await WaitForSeconds{0.25f}; }, 0, 0, -1},
        {"realtime seconds ignore scale 0", 0.0f,
         [](bool&, AsyncOperation<int>&) -> Routine { co_await WaitForSecondsRealtime{0.25f}; }, 0, 0, 3},
        {"exact seconds boundary", 1.0f,
         [](bool&, AsyncOperation<int>&) -> Routine { co_await WaitForSeconds{1.0f}; }, 0, 0, 10},
        {"until", 1.0f,
         [](bool& flag, AsyncOperation<int>&) -> Routine { co_await WaitUntil{[&flag] { return flag; }}; }, 0,
         4, 4},
        {"while", 1.0f,
         [](bool& flag, AsyncOperation<int>&) -> Routine { co_await WaitWhile{[&flag] { return !flag; }}; },
         0, 2, 2},
        {"operation completed in a pump", 1.0f,
         [](bool&, AsyncOperation<int>& op) -> Routine { co_await op; }, 3, 0, 3},
        {"operation never completed", 1.0f, [](bool&, AsyncOperation<int>& op) -> Routine { co_await op; }, 0,
         0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        Time::SetTimeScale(c.timeScale);
        bool flag = false;
        auto op = AsyncOperation<int>::Create("test");
        // Keeps -1 unless the wrapper gets past its await, which is the value the "still waiting"
        // rows expect.
        int resumedAt = -1;
        // The pump phase precedes the point where waits are checked, so a flag or result set here
        // in frame 4 resumes the routine in frame 4, not 5. Rows holding 0 never match, because
        // the first frame run is number 1.
        f.vw.world.AddFrameHook(FramePhase::Pumps, [&] {
            if (Time::frameCount() == c.completeOpInFrame) op.Succeed(7);
            if (Time::frameCount() == c.setFlagInFrame) flag = true;
        });
        // The closure needs a name: a coroutine lambda reaches its captures through the closure
        // object, which must still exist when the body resumes. A temporary would be gone after
        // the StartRoutine statement.
        auto wrapper = [&]() -> Routine {
            co_await c.make(flag, op);
            resumedAt = Time::frameCount();
        };
        RoutineHandle h = f.host->StartRoutine(wrapper());
        // Stops early once the routine is over; the limit of 20 frames ends the rows that never
        // resume.
        f.vw.world.RunUntil([&] { return !h.IsRunning(); }, 20);
        EXPECT_EQ(resumedAt, c.expectedFrame);
    }
}

// Fixes the order inside one frame: NextFrame resumes between Update and LateUpdate, and
// WaitForEndOfFrame resumes after LateUpdate but ahead of the end-of-frame hooks.
TEST(Routine, ResumePointsWithinTheFrame) {
    Fixture f;
    // Makes the fixed step as long as a frame, so that each frame holds exactly one FixedUpdate.
    Time::SetFixedDeltaTime(0.1f);
    AddProbe(SceneObject::CreateObject("p"), "P");
    // Drops the Awake and OnEnable entries that adding the probe wrote.
    Trace().clear();
    f.vw.world.AddFrameHook(FramePhase::EndOfFrame, [] { Trace().push_back("hook.EndOfFrame"); });
    f.host->StartRoutine([]() -> Routine {
        co_await NextFrame{};
        Trace().push_back("after NextFrame");
        co_await WaitForEndOfFrame{};
        Trace().push_back("after WaitForEndOfFrame");
        co_await WaitForEndOfFrame{};  // awaited during the end of a frame: the next frame's end
        Trace().push_back("after second WaitForEndOfFrame");
    }());
    f.vw.world.RunFrames(2);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"P.Start", "P.FixedUpdate", "P.Update", "after NextFrame",
                                                 "P.LateUpdate", "after WaitForEndOfFrame", "hook.EndOfFrame",
                                                 "P.FixedUpdate", "P.Update", "P.LateUpdate",
                                                 "after second WaitForEndOfFrame", "hook.EndOfFrame"}));
}

TEST(Routine, AlreadyDoneOperationDoesNotSuspend) {
    Fixture f;
    auto op = AsyncOperation<int>::FromResult(5);
    int got = 0;
    // The operation and the output are parameters rather than captures, since parameters are kept
    // in the coroutine frame while this temporary closure dies with the statement. No frame is run
    // before the check, so the result must arrive inside StartRoutine.
    f.host->StartRoutine([](AsyncOperation<int> o, int& out) -> Routine {
        co_await o;
        out = o.Result();
    }(op, got));
    EXPECT_EQ(got, 5);
}

// The outer routine continues in the same frame in which the inner one ends: inner.end and
// outer.middle both carry @2. An await that cost an extra frame would show outer.middle@3.
TEST(Routine, NestedRoutineRunsAsAStep) {
    Fixture f;
    f.host->StartRoutine([]() -> Routine {
        Note("outer.begin");
        co_await Steps("inner", 2);
        Note("outer.middle");
        co_await Steps("sync", 0);  // finishes at once: no frame lost
        Note("outer.end");
    }());
    f.vw.world.RunFrames(3);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"outer.begin@0", "inner0@0", "inner1@1", "inner.end@2",
                                                 "outer.middle@2", "sync.end@2", "outer.end@2"}));
    EXPECT_EQ(Guard::Alive(), 0);
}

// Awaiting a handle joins a routine that is already running and does not start it again, so each
// "other" entry appears once. The waiter resumes in frame 2, the frame in which the other routine
// ends.
TEST(Routine, AwaitingAnotherRunningRoutine) {
    Fixture f;
    RoutineHandle other = f.host->StartRoutine(Steps("other", 2));
    f.host->StartRoutine([](RoutineHandle o) -> Routine {
        co_await o;
        Note("waiter");
    }(other));
    f.vw.world.RunFrames(3);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"other0@0", "other1@1", "other.end@2", "waiter@2"}));
}

// Each row ends the routine in a different way and states whether its frame must be gone when the
// call returns. The inner routine has 100 steps, far more than the frames run here, so it cannot
// pass by finishing on its own.
TEST(Routine, StoppedByHandleDeactivationAndDestruction) {
    struct Case {
        const char* name;
        std::function<void(Fixture&, RoutineHandle)> stop;
        bool frameFreedAtOnce;
    };
    const Case cases[] = {
        {"StopRoutine", [](Fixture& f, RoutineHandle h) { f.host->StopRoutine(h); }, true},
        {"StopAllRoutines", [](Fixture& f, RoutineHandle) { f.host->StopAllRoutines(); }, true},
        {"deactivate object", [](Fixture& f, RoutineHandle) { f.obj->SetActive(false); }, true},
        {"deactivate parent",
         [](Fixture& f, RoutineHandle) {
             // The host's own active flag is not touched; the routine has to stop because an
             // ancestor became inactive.
             SceneObject* p = SceneObject::CreateObject("parent");
             f.obj->transform().SetParent(&p->transform());
             p->SetActive(false);
         },
         true},
        {"DestroyImmediate object", [](Fixture& f, RoutineHandle) { Object::DestroyImmediate(f.obj); }, true},
        {"DestroyImmediate behaviour", [](Fixture& f, RoutineHandle) { Object::DestroyImmediate(f.host); },
         true},
        {"Destroy (end of frame)", [](Fixture& f, RoutineHandle) { Object::Destroy(f.obj); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        RoutineHandle h = f.host->StartRoutine([]() -> Routine {
            Guard g;
            co_await Steps("inner", 100);  // the nested step goes with its parent
        }());
        f.vw.world.Step();
        // One guard belongs to the outer lambda and one to the nested Steps, so reaching 0 later
        // proves that both frames were freed.
        EXPECT_EQ(Guard::Alive(), 2);
        c.stop(f, h);
        if (c.frameFreedAtOnce) {
            EXPECT_EQ(Guard::Alive(), 0);
        }
        // Gives the deferred Destroy an end of frame to act in. The handle is queried afterwards,
        // when the host may no longer exist, and must still answer.
        f.vw.world.Step();
        EXPECT_FALSE(h.IsRunning());
        EXPECT_EQ(Guard::Alive(), 0);
        Trace().clear();
        f.vw.world.RunFrames(2);
        EXPECT_TRUE(Trace().empty());
    }
}

// Only deactivating the object stops routines; clearing the behaviour's enabled flag does not.
// Three steps started in frame 0 therefore still end in frame 3.
TEST(Routine, DisablingTheBehaviourKeepsItsRoutines) {
    Fixture f;
    RoutineHandle h = f.host->StartRoutine(Steps("a", 3));
    f.host->SetEnabled(false);
    f.vw.world.RunFrames(3);
    EXPECT_FALSE(h.IsRunning());
    EXPECT_EQ(Trace().back(), "a.end@3");
}

// The routine's frame cannot be freed while its body is executing, so the release has to wait for
// the next suspension. The guard count of 0 shows that it does happen, and the missing "never"
// entry shows that the body is not resumed.
TEST(Routine, ARoutineThatDestroysItsOwnObject) {
    Fixture f;
    f.host->StartRoutine([](SceneObject* self) -> Routine {
        Guard g;
        co_await NextFrame{};
        Object::DestroyImmediate(self);
        Note("after destroy");  // the body runs on until it suspends
        co_await NextFrame{};
        Note("never");
    }(f.obj));
    f.vw.world.RunFrames(3);
    EXPECT_EQ(Trace(), std::vector<std::string>{"after destroy@1"});
    EXPECT_EQ(Guard::Alive(), 0);
}

TEST(Routine, StartingOnAnInactiveObjectFails) {
    Fixture f;
    f.obj->SetActive(false);
    int errors = 0;
    auto hook =
        Log::AddHook([&](std::string_view, std::string_view, LogType t) { errors += t == LogType::Error; });
    // Steps is called before StartRoutine can refuse it, so the empty trace also shows that a
    // routine's body does not begin until it is started.
    RoutineHandle h = f.host->StartRoutine(Steps("a", 1));
    Log::RemoveHook(hook);
    EXPECT_FALSE(h.IsRunning());
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(Trace().empty());
    EXPECT_EQ(Guard::Alive(), 0);
}

// The exception unwinds the inner body, which destroys its guard, and is logged once as
// LogType::Exception. It is not rethrown into the awaiting routine, which continues in the same
// frame.
TEST(Routine, ExceptionEndsTheRoutineAndTheWaiterGoesOn) {
    Fixture f;
    int exceptions = 0;
    auto hook = Log::AddHook(
        [&](std::string_view, std::string_view, LogType t) { exceptions += t == LogType::Exception; });
    f.host->StartRoutine([]() -> Routine {
        co_await []() -> Routine {
            Guard g;
            co_await NextFrame{};
            throw std::runtime_error("routine failed");
        }();
        Note("outer goes on");
    }());
    f.vw.world.RunFrames(2);
    Log::RemoveHook(hook);
    EXPECT_EQ(exceptions, 1);
    EXPECT_EQ(Trace(), std::vector<std::string>{"outer goes on@1"});
    EXPECT_EQ(Guard::Alive(), 0);
}

// Covers both owners, a Host and the world itself. The inner block destroys the world while both
// routines are suspended far from their end, so their guards can only go through the world's
// teardown.
TEST(Routine, WorldShutdownFreesEveryFrame) {
    Guard::Alive() = 0;
    {
        VirtualWorld vw;
        Host* host = SceneObject::CreateObject("h")->AddComponent<Host>();
        host->StartRoutine(Steps("a", 100));
        vw.world.StartRoutine(Steps("free", 100));
        vw.world.Step();
        EXPECT_EQ(Guard::Alive(), 2);
    }
    EXPECT_EQ(Guard::Alive(), 0);
}

// The first outcome wins: Fail after Succeed changes neither status nor error. A callback added
// after completion runs at once, which is why "late" appears without any frame being stepped.
TEST(AsyncOperation, CallbacksStatusAndRelease) {
    VirtualWorld vw;
    auto op = AsyncOperation<std::string>::Create("load");
    std::vector<std::string> seen;
    op.Completed([&](const AsyncOperation<std::string>& o) { seen.push_back("cb1:" + o.Result()); });
    op.SetProgress(0.5f);
    EXPECT_FALSE(op.isDone());
    EXPECT_FLOAT_EQ(op.progress(), 0.5f);
    op.Succeed("x");
    op.Fail("ignored: already done");
    op.Completed([&](const AsyncOperation<std::string>& o) { seen.push_back("late:" + o.Result()); });
    EXPECT_EQ(seen, (std::vector<std::string>{"cb1:x", "late:x"}));
    EXPECT_EQ(op.Status(), AsyncOperationStatus::Succeeded);
    EXPECT_TRUE(op.error().empty());

    int released = 0;
    // Both handles refer to one operation, so releasing the two runs the release callback once in
    // total, not once per handle. Result() must remain callable on the handle that is no longer
    // valid.
    auto copy = op;
    op.OnRelease([&] { ++released; });
    copy.Release();
    op.Release();
    EXPECT_EQ(released, 1);
    EXPECT_FALSE(op.IsValid());
    EXPECT_EQ(op.Result(), "");

    auto failed = AsyncOperation<int>::Create();
    bool called = false;
    failed.Completed(
        [&](const AsyncOperation<int>& o) { called = o.Status() == AsyncOperationStatus::Failed; });
    failed.Fail("no network");
    EXPECT_TRUE(called);
    EXPECT_EQ(failed.error(), "no network");
}

}  // namespace
