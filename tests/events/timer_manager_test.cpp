/*
 * Drives TimerManager with known time steps and compares what fired, in which order and at which
 * step, with an expected list. The table cases call Tick directly with hand-picked steps. The
 * second test lets a world with a virtual clock advance the manager instead, which brings in the
 * time scale. The last one makes a callback throw and reads the log through a hook. In each test
 * the world is built before the manager is created.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "events/timer_manager.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/core/world.h"

namespace {

using Trace = std::vector<std::string>;

// Each case scripts the manager and a sequence of frame steps; the trace records "<callback>:<tag>@<tick>".
struct Case {
    const char* name;
    // Takes `tick` by reference because the callbacks made here read it later, when they fire.
    std::function<void(TimerManager&, Trace&, const int& tick)> setup;
    // Seconds handed to Tick, one entry per call; the index is the tick number in the trace.
    std::vector<float> steps;
    Trace expected;
};

// A callback that records under its own name.
TimerManager::TimerCallback Recorder(Trace& trace, const int& tick, std::string name) {
    // The trace and the counter are held by reference and must outlive the last firing; the name
    // is copied because the parameter ends with this call.
    return [&trace, &tick, name](int tag) {
        trace.push_back(name + ":" + std::to_string(tag) + "@" + std::to_string(tick));
    };
}

const Case kCases[] = {
    {"duration 0 fires on the first positive step, never while time stands still",
     [](TimerManager& m, Trace& t, const int& tick) { m.StartTimer(1, Recorder(t, tick, "a"), 0, 0.0f); },
     {0.0f, 0.0f, 0.016f, 0.016f},
     {"a:0@2"}},
    {"a 1 s repeat under 0.4 s steps fires at the third update and is reset to 1.0, not 0.8",
     [](TimerManager& m, Trace& t, const int& tick) {
         // The time left runs 0.6, 0.2, -0.2, so it fires at tick 2, and starting from 1.0 again
         // gives 5 and 8.
         m.StartTimerRepeat(1, Recorder(t, tick, "a"), 5, 1.0f);
     },
     // Nine steps: a timer that kept its 0.2 s overshoot would fire at 7 instead of 8.
     {0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f},
     {"a:5@2", "a:5@5", "a:5@8"}},
    {"restarting a repeating tag with StartTimer changes only the time to the next firing",
     [](TimerManager& m, Trace& t, const int& tick) {
         m.StartTimerRepeat(1, Recorder(t, tick, "a"), 5, 1.0f);
         // Only the time left becomes 0.3: it fires at tick 0, then the kept 1.0 s interval leads
         // to tick 3.
         m.StartTimer(1, Recorder(t, tick, "a"), 5, 0.3f);
     },
     {0.4f, 0.4f, 0.4f, 0.4f},
     {"a:5@0", "a:5@3"}},
    {"a second start for a registered owner keeps reporting to the first callback",
     [](TimerManager& m, Trace& t, const int& tick) {
         m.StartTimer(1, Recorder(t, tick, "first"), 0, 0.5f);
         m.StartTimer(1, Recorder(t, tick, "second"), 1, 0.5f);
     },
     {0.6f},
     {"first:0@0", "first:1@0"}},
    {"StopTimer inside the owner's callback removes the timer before the next update",
     [](TimerManager& m, Trace& t, const int& tick) {
         m.StartTimerRepeat(
             1,
             [&m, &t, &tick](int tag) {
                 t.push_back("a:" + std::to_string(tag) + "@" + std::to_string(tick));
                 // Tag 2 would be due at tick 2 (0.3, 0.1, -0.1) and would show up as "a:2@2" if
                 // it were still listed.
                 if (tag == 1) m.StopTimer(1, 2);
             },
             1, 0.1f);
         // No callback is needed here: the owner is already registered, so its first callback
         // serves this tag too.
         m.StartTimerRepeat(1, nullptr, 2, 0.5f);
     },
     {0.2f, 0.2f, 0.2f, 0.2f},
     {"a:1@0", "a:1@1", "a:1@2", "a:1@3"}},
    {"a one-shot timer fires once and the next one in the list still fires in that frame",
     [](TimerManager& m, Trace& t, const int& tick) {
         m.StartTimer(1, Recorder(t, tick, "a"), 1, 0.1f);
         // Due in the same step as tag 1, so dropping the finished tag 1 must not make the pass
         // skip this one.
         m.StartTimer(1, Recorder(t, tick, "a"), 2, 0.1f);
         m.StartTimer(2, Recorder(t, tick, "b"), 3, 0.1f);
     },
     {0.2f, 0.2f},
     {"a:1@0", "a:2@0", "b:3@0"}},
    {"stopping and removing unknown owners and tags does nothing",
     [](TimerManager& m, Trace& t, const int& tick) {
         m.StartTimer(1, Recorder(t, tick, "a"), 1, 0.1f);
         m.StopTimer(1, 9);
         m.StopTimer(7, 1);
         m.RemoveTimer(7);
     },
     {0.2f},
     {"a:1@0"}},
    {"RemoveTimer inside a callback ends the owner; owners after it still run",
     [](TimerManager& m, Trace& t, const int& tick) {
         m.StartTimerRepeat(
             1,
             [&m, &t, &tick](int tag) {
                 t.push_back("a:" + std::to_string(tag) + "@" + std::to_string(tick));
                 // The timer repeats, so the missing "a:1@1" is due to this call alone.
                 m.RemoveTimer(1);
             },
             1, 0.1f);
         m.StartTimerRepeat(2, Recorder(t, tick, "b"), 2, 0.1f);
     },
     {0.2f, 0.2f},
     {"a:1@0", "b:2@0", "b:2@1"}},
};

TEST(TimerManagerTest, Cases) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        platform::World world;
        TimerManager* m = TimerManager::CreateInstance();
        Trace trace;
        // Stays -1 during setup, so a callback fired by a start call would be recorded as "@-1"
        // and fail the case.
        int tick = -1;
        c.setup(*m, trace, tick);
        // Counts with the outer variable, since the callbacks refer to that one.
        for (tick = 0; tick < static_cast<int>(c.steps.size()); ++tick) m->Tick(c.steps[tick]);
        EXPECT_EQ(trace, c.expected);
    }
}

TEST(TimerManagerTest, RunsOnTheFramesScaledTimeStep) {
    platform::World world;
    world.SetClock(platform::ClockMode::Virtual);
    world.SetVirtualStep(0.1);
    TimerManager* m = TimerManager::CreateInstance();
    int fired = 0;
    m->StartTimer(
        1, [&](int) { ++fired; }, 0, 0.25f);
    // Two frames make 0.2 s, short of 0.25; the single frame after the pause brings it to 0.3.
    world.RunFrames(2);
    EXPECT_EQ(fired, 0);
    platform::Time::SetTimeScale(0.0f);
    world.RunFrames(5);
    EXPECT_EQ(fired, 0) << "paused time does not count down";
    platform::Time::SetTimeScale(1.0f);
    world.RunFrames(1);
    EXPECT_EQ(fired, 1);
    // The finished one-shot is gone but its owner stays registered until ClearHandler.
    EXPECT_EQ(m->FindHandler(1)->infos.size(), 0u);
    m->ClearHandler();
    EXPECT_EQ(m->OwnerCount(), 0);
}

// A callback that raises is logged with its owner and tag, and the pass goes on: the next timer of the same
// owner and every later owner still fire in the same frame, also when the raising timer repeats.
TEST(TimerManagerTest, RaisingCallbackIsLoggedAndThePassGoesOn) {
    platform::World world;
    TimerManager* m = TimerManager::CreateInstance();
    std::vector<std::string> exceptions;
    const auto hook =
        platform::Log::AddHook([&](std::string_view message, std::string_view stack, platform::LogType type) {
            if (type == platform::LogType::Exception)
                exceptions.push_back(std::string(message) + " | " + std::string(stack));
        });
    Trace trace;
    m->StartTimerRepeat(
        7,
        [&](int tag) {
            trace.push_back("bad " + std::to_string(tag));
            if (tag == 1) throw std::runtime_error("boom");
        },
        1, 0.1f);
    // One-shot, so "bad 2" appears in the first frame only.
    m->StartTimer(7, nullptr, 2, 0.1f);  // same owner, a later timer
    m->StartTimerRepeat(
        8, [&](int tag) { trace.push_back("good " + std::to_string(tag)); }, 3, 0.1f);
    for (int frame = 0; frame < 2; ++frame) m->Tick(0.15f);
    platform::Log::RemoveHook(hook);
    EXPECT_EQ(trace, (Trace{"bad 1", "bad 2", "good 3", "bad 1", "good 3"}));
    // One exception per frame shows that the throwing timer was armed again; asserted because the
    // next line indexes the list.
    ASSERT_EQ(exceptions.size(), 2u);
    EXPECT_EQ(exceptions[0], "boom | in TimerManager callback of owner 7, tag 1");
}

}  // namespace
