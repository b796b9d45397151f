/*
 * Drives tweens and delayed calls with hand-fed frame times, so each result can be worked out on
 * paper. Each test builds its own manager, starts tweens whose setters write into local variables,
 * steps the manager through Frames or Update, then compares the locals and the handle's state. The
 * manager does the work during an update, while the handle returned at creation is used to
 * configure, steer and query one tween. Setters and callbacks capture locals by reference, so
 * those locals must live as long as updates can still run.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/tween/tween_manager.h"

namespace platform {
namespace {

// Frame steps are powers of two so sums are exact and frame counts are unambiguous.
constexpr float kFrame = 0.25f;

// Steps both clocks together, 0.25 s each by default, so four frames make one second. Passing 0
// for dt alone imitates a paused game.
void Frames(TweenManager& m, int frames, float dt = kFrame, float unscaledDt = kFrame) {
    for (int i = 0; i < frames; ++i) m.Update(dt, unscaledDt);
}

TEST(Tween, DefaultEaseIsOutQuadAndEndsExactly) {
    TweenManager m;
    float value = 0.0f;
    Tween t = m.To<float>([&] { return value; }, [&](float v) { value = v; }, 10.0f, 1.0f);
    EXPECT_EQ(t.GetEase(), Ease::OutQuad);
    Frames(m, 2);  // half way
    // Out-quad at half time gives 1 - (1 - 0.5)^2 = 0.75, and 0.75 of the way from 0 to 10 is 7.5.
    EXPECT_FLOAT_EQ(value, 7.5f);
    Frames(m, 2);
    EXPECT_FLOAT_EQ(value, 10.0f);
    EXPECT_TRUE(t.IsComplete());
    // The handle still answers after the manager has let the tween go: completion stays readable
    // although the tween is no longer active.
    EXPECT_FALSE(t.IsActive()) << "auto-kill after completion";
    EXPECT_EQ(m.ActiveCount(), 0);
}

// The getter has to be read when the delay runs out, not at creation. Reading it early would start
// from 0 and overwrite the 2 that was set while waiting.
TEST(Tween, StartValueIsReadWhenTheDelayEnds) {
    TweenManager m;
    float value = 0.0f;
    m.To<float>([&] { return value; }, [&](float v) { value = v; }, 4.0f, 1.0f)
        .SetDelay(0.5f)
        .SetEase(Ease::Linear);
    Frames(m, 1);
    EXPECT_FLOAT_EQ(value, 0.0f);
    value = 2.0f;  // changed while the tween waits
    Frames(m, 1);  // delay over, nothing played yet: the start is drawn
    EXPECT_FLOAT_EQ(value, 2.0f);
    // Half of the one-second duration has played, so the value is 2 + (4 - 2) * 0.5 = 3. A start
    // captured at creation would give 2 here.
    Frames(m, 2);
    EXPECT_FLOAT_EQ(value, 3.0f);
}

// Time scale 0 freezes scaled time (deltaTime 0) while unscaled time keeps running.
TEST(Tween, TimingUnderTimeScaleZero) {
    struct Case {
        const char* name;
        bool ignoreTimeScale;
        bool expectFired;
    };
    const Case cases[] = {
        {"scaled delayed call waits while the game is paused", false, false},
        {"unscaled delayed call fires on real time", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TweenManager m;
        int fired = 0;
        // The last argument selects the clock: true counts unscaled time, false counts scaled
        // time.
        m.DelayedCall(
            1.0f, [&] { ++fired; }, c.ignoreTimeScale);
        Frames(m, 3, 0.0f, kFrame);  // 0.75 s of real time
        EXPECT_EQ(fired, 0);
        Frames(m, 1, 0.0f, kFrame);  // 1.0 s
        EXPECT_EQ(fired, c.expectFired ? 1 : 0);
        // Two more seconds of real time show that the unscaled call does not repeat and the scaled
        // one is still held.
        Frames(m, 8, 0.0f, kFrame);
        EXPECT_EQ(fired, c.expectFired ? 1 : 0) << "fires once";
        // Four frames add exactly the 1.0 s of scaled time that the waiting call needs. The
        // unscaled call fired earlier, so both cases end at one.
        Frames(m, 4, kFrame, kFrame);  // game time resumes
        EXPECT_EQ(fired, 1);
    }
}

TEST(Tween, DelayedCallIsUnscaledByDefaultAndValueTweensAreScaled) {
    TweenManager m;
    int fired = 0;
    float scaled = 0.0f, unscaled = 0.0f;
    // No clock argument here, so this relies on the default. It must fire below although scaled
    // time stands still.
    m.DelayedCall(0.5f, [&] { ++fired; });
    m.Float(0.0f, 1.0f, 1.0f, [&](float v) { scaled = v; }).SetEase(Ease::Linear);
    // SetUpdate(true) moves this tween to unscaled time. It is otherwise the same as the one
    // above, so the clock alone explains the different results.
    m.Float(0.0f, 1.0f, 1.0f, [&](float v) { unscaled = v; }).SetEase(Ease::Linear).SetUpdate(true);
    Frames(m, 2, 0.0f, kFrame);
    EXPECT_EQ(fired, 1);
    EXPECT_FLOAT_EQ(scaled, 0.0f);
    EXPECT_FLOAT_EQ(unscaled, 0.5f);
}

TEST(Tween, KillByTargetWithAndWithoutComplete) {
    struct Case {
        const char* name;
        bool complete;
        float expectedValue;
        int expectedCompletions;
    };
    // One frame is a quarter of the duration, so a linear run from 0 to 10 stands at 2.5 when the
    // kill comes.
    const Case cases[] = {
        {"kill leaves the value where it is", false, 2.5f, 0},
        {"kill with complete jumps to the end and reports it", true, 10.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TweenManager m;
        int owner = 0, other = 0;
        float value = 0.0f, otherValue = 0.0f;
        int completions = 0, kills = 0;
        Tween t = m.Float(0.0f, 10.0f, 1.0f, [&](float v) { value = v; })
                      .SetEase(Ease::Linear)
                      .SetTarget(&owner)
                      .OnComplete([&] { ++completions; })
                      .OnKill([&] { ++kills; });
        m.Float(0.0f, 10.0f, 1.0f, [&](float v) { otherValue = v; }).SetEase(Ease::Linear).SetTarget(&other);
        Frames(m, 1);
        // Kill returns how many tweens it ended. Two are running, but only one carries this
        // target.
        EXPECT_EQ(m.Kill(&owner, c.complete), 1);
        EXPECT_FALSE(t.IsActive());
        EXPECT_FLOAT_EQ(value, c.expectedValue);
        EXPECT_EQ(completions, c.expectedCompletions);
        // The kill callback runs once in both cases, whether or not the tween was completed first.
        EXPECT_EQ(kills, 1);
        EXPECT_FALSE(m.IsTweening(&owner));
        EXPECT_TRUE(m.IsTweening(&other));
        Frames(m, 1);
        EXPECT_FLOAT_EQ(value, c.expectedValue) << "a killed tween no longer draws";
        EXPECT_FLOAT_EQ(otherValue, 5.0f) << "the other target's tween is untouched";
    }
}

TEST(Tween, KillAllStopsEverythingAndIdTargetsAreDistinctFromAddresses) {
    TweenManager m;
    int fired = 0;
    // These targets are plain numbers instead of addresses, for calls that have no object to
    // belong to.
    m.DelayedCall(0.25f, [&] { ++fired; }).SetTarget(TweenTarget::Id(7));
    m.DelayedCall(0.25f, [&] { ++fired; }).SetTarget(TweenTarget::Id(8));
    EXPECT_EQ(m.Kill(TweenTarget::Id(7)), 1);
    EXPECT_EQ(m.ActiveCount(), 1);
    // One call was already killed by id, so only the remaining one is counted.
    EXPECT_EQ(m.KillAll(), 1);
    // A full second is well past the 0.25 s delay, so a call that had survived would have fired by
    // now.
    Frames(m, 4);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(m.ActiveCount(), 0);
}

TEST(Tween, RewindRestartAndPlayBackwards) {
    TweenManager m;
    float value = 0.0f;
    int rewinds = 0, completions = 0;
    // Auto-kill must be off: otherwise the tween would be dropped at its end and could not be
    // played backwards or restarted.
    Tween t = m.Float(0.0f, 8.0f, 1.0f, [&](float v) { value = v; })
                  .SetEase(Ease::Linear)
                  .SetAutoKill(false)
                  .OnRewind([&] { ++rewinds; })
                  .OnComplete([&] { ++completions; });
    Frames(m, 4);
    EXPECT_TRUE(t.IsComplete());
    EXPECT_FALSE(t.IsPlaying());
    EXPECT_TRUE(t.IsActive()) << "auto-kill off keeps it";
    EXPECT_EQ(completions, 1);

    t.PlayBackwards();
    EXPECT_TRUE(t.IsPlaying());
    // One frame back from the end leaves three quarters of the way: 8 * 0.75 = 6.
    Frames(m, 1);
    EXPECT_FLOAT_EQ(value, 6.0f);
    Frames(m, 3);
    EXPECT_FLOAT_EQ(value, 0.0f);
    EXPECT_FALSE(t.IsPlaying()) << "reaching the start stops it";
    EXPECT_TRUE(t.IsBackwards());
    // Arriving at the start while playing backwards is what raises the rewind callback.
    EXPECT_EQ(rewinds, 1);
    EXPECT_EQ(completions, 1) << "the start is not a completion";

    // Restart also turns the direction forward again, so two frames lead to 4 instead of staying
    // at the start.
    t.Restart();
    EXPECT_FALSE(t.IsBackwards());
    Frames(m, 2);
    EXPECT_FLOAT_EQ(value, 4.0f);
    // Rewind writes the start value at once; no update runs before the check.
    t.Rewind();
    EXPECT_FLOAT_EQ(value, 0.0f);
    EXPECT_FALSE(t.IsPlaying());
    Frames(m, 2);
    EXPECT_FLOAT_EQ(value, 0.0f) << "rewind pauses";
    // Complete works on the paused tween too. It jumps to the end and reports a second completion,
    // after the one from the first forward run.
    t.Complete();
    EXPECT_FLOAT_EQ(value, 8.0f);
    EXPECT_EQ(completions, 2);
    t.Kill();
}

// Each loop lasts 1 s and each update 0.5 s, so a loop is sampled at its middle and its end. The
// last expected entry repeats the one before it, to show that a finished tween stays put.
TEST(Tween, LoopsRestartYoyoAndIncremental) {
    struct Case {
        const char* name;
        LoopType type;
        int loops;
        std::vector<float> expected;  // after each frame of 0.5 s
    };
    // At an inner loop border the value already belongs to the next loop: restart shows 0 there,
    // not 4. Yoyo turns round at 4 and ends at 0 after two loops. Incremental adds 4 per loop, so
    // three loops end at 12.
    const Case cases[] = {
        {"restart", LoopType::Restart, 2, {2.0f, 0.0f, 2.0f, 4.0f, 4.0f}},
        {"yoyo comes back", LoopType::Yoyo, 2, {2.0f, 4.0f, 2.0f, 0.0f, 0.0f}},
        {"incremental keeps climbing",
         LoopType::Incremental,
         3,
         {2.0f, 4.0f, 6.0f, 8.0f, 10.0f, 12.0f, 12.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TweenManager m;
        // Starts at a value the tween never draws, so a missing first draw would show in the list.
        float value = -1.0f;
        int steps = 0, completions = 0;
        Tween t = m.Float(0.0f, 4.0f, 1.0f, [&](float v) { value = v; })
                      .SetEase(Ease::Linear)
                      .SetLoops(c.loops, c.type)
                      .OnStepComplete([&] { ++steps; })
                      .OnComplete([&] { ++completions; });
        std::vector<float> seen;
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            m.Update(0.5f, 0.5f);
            seen.push_back(value);
        }
        // Exact comparison of floats works here because steps of one half give values that are
        // represented exactly.
        EXPECT_EQ(seen, c.expected);
        // The step callback counts the final loop too, so it matches the number of loops, while
        // completion is reported once.
        EXPECT_EQ(steps, c.loops);
        EXPECT_EQ(completions, 1);
    }
}

TEST(Tween, InfiniteLoopsNeverCompleteAndCompleteIgnoresThem) {
    TweenManager m;
    int completions = 0;
    float value = 0.0f;
    Tween t =
        m.Float(0.0f, 1.0f, 0.5f, [&](float v) { value = v; }).SetLoops(-1, LoopType::Yoyo).OnComplete([&] {
            ++completions;
        });
    // A loop takes two frames, so 41 frames are 20 whole loops and half of the next. Stopping
    // mid-loop keeps the expected count away from a loop border.
    Frames(m, 41);
    // A tween without an end has nothing to jump to, so it keeps playing and reports nothing.
    t.Complete();
    EXPECT_TRUE(t.IsPlaying());
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(t.CompletedLoops(), 20);
    t.Kill(true);
    EXPECT_FALSE(t.IsActive());
}

TEST(Tween, CallbacksMayKillCreateAndOutliveTheirTween) {
    TweenManager m;
    int later = 0;
    Tween self;
    // The callback holds its own handle: killing must break that cycle (leak check under ASan).
    self = m.Float(0.0f, 1.0f, 1.0f, [&](float) {}).OnUpdate([&m, &self, &later] {
        // The next statement still uses the captures, so the running function must stay alive
        // until it returns, even though its tween has just been killed.
        self.Kill();
        m.DelayedCall(0.0f, [&later] { ++later; });
    });
    // The count of this shared pointer reveals whether a tween still holds a copy of its callback.
    auto holder = std::make_shared<int>(5);
    // Ten seconds is never reached, so this call is still waiting when KillAll ends it. Its
    // completion callback also stores another tween's handle, which must be released with it.
    m.DelayedCall(10.0f, [holder] {}).OnComplete([t = self] {});
    Frames(m, 1);
    EXPECT_FALSE(self.IsActive());
    EXPECT_EQ(later, 0) << "made during the step, runs from the next one";
    Frames(m, 1);
    EXPECT_EQ(later, 1);
    m.KillAll();
    EXPECT_EQ(holder.use_count(), 1) << "killed tweens drop their functions";
}

TEST(Tween, ThrowingSetterIsLoggedAndDropped) {
    TweenManager m;
    int calls = 0;
    // The exception must not leave Update. The tween ends after its first failed draw, so the two
    // later frames do not call the setter again.
    Tween t = m.Float(0.0f, 1.0f, 1.0f, [&](float) {
        ++calls;
        throw std::runtime_error("boom");
    });
    Frames(m, 3);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(t.IsActive());
}

TEST(Tween, HandlesOutliveTheirScheduler) {
    Tween t;
    {
        TweenManager m;
        t = m.Float(0.0f, 1.0f, 1.0f, [](float) {});
    }
    // Valid and active differ: the handle still refers to a tween, but that tween can no longer
    // run because its manager is gone.
    EXPECT_TRUE(t.IsValid());
    EXPECT_FALSE(t.IsActive());
    // Steering and configuring through such a handle must not reach into the destroyed manager.
    t.Complete();
    t.Kill();
    t.SetEase(Ease::InQuad);
}

TEST(Tween, PauseAndPlayByTarget) {
    TweenManager m;
    int key = 0;
    float value = 0.0f;
    m.Float(0.0f, 1.0f, 1.0f, [&](float v) { value = v; }).SetEase(Ease::Linear).SetTarget(&key);
    Frames(m, 1);
    EXPECT_EQ(m.Pause(&key), 1);
    // A paused tween stays with the manager but is left out of the playing count.
    EXPECT_EQ(m.PlayingCount(), 0);
    Frames(m, 2);
    EXPECT_FLOAT_EQ(value, 0.25f);
    m.Play(&key);
    // Playing resumes from 0.25, so the two paused frames do not count and one more frame gives
    // 0.5.
    Frames(m, 1);
    EXPECT_FLOAT_EQ(value, 0.5f);
    EXPECT_EQ(m.TweensOf(&key).size(), 1u);
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

TEST(Tween, DiesWithItsTargetBeforeDrawingAgain) {
    TweenManager m;
    auto target = std::make_shared<float>(0.0f);
    // The tween's functions hold only a weak pointer, so the tween itself does not keep the target
    // alive.
    std::weak_ptr<float> watch = target;
    int kills = 0, completions = 0;
    // The setter dereferences the lock result without checking it, so the alive test has to be
    // asked before each draw.
    Tween t = m.Float(0.0f, 1.0f, 1.0f, [watch](float v) { *watch.lock() = v; })
                  .SetAlive([watch] { return !watch.expired(); })
                  .OnKill([&] { ++kills; })
                  .OnComplete([&] { ++completions; });
    Frames(m, 1);
    EXPECT_GT(*target, 0.0f);
    target.reset();
    Frames(m, 1);  // would dereference a dead target if it drew
    EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(kills, 1);
    // Completing after this death must not report a completion. The kill callback above is the
    // only notice given.
    t.Complete();
    EXPECT_EQ(completions, 0);
}

}  // namespace
}  // namespace platform
