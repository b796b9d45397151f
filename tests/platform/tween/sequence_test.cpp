/*
 * Drives sequences through a TweenManager by hand and checks tween values, callback order and
 * handle state. Each test first builds its timeline, during which no time passes, then advances it
 * with Update, directly or through Frames. Tweens write into locals through captured references,
 * and callbacks count or record their names, so the effect of a step can be read right after it.
 * Each test has its own manager, so nothing carries over between them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/tween/tween_manager.h"

namespace platform {
namespace {

// Passes the same step for both time arguments of Update. The default of 0.25 is exact in binary,
// so four frames add up to exactly 1 s and land on timeline boundaries without drift.
void Frames(TweenManager& m, int frames, float dt = 0.25f) {
    for (int i = 0; i < frames; ++i) m.Update(dt, dt);
}

// Fade in over 2 s, hold 1.5 s, fade out over 0.5 s, then a callback: the start-up splash shape.
TEST(Sequence, FadeHoldFadeThenCallback) {
    TweenManager m;
    float alpha = 0.0f;
    int loads = 0;
    // The fade has a getter and no start value, so its start depends on what alpha holds when the
    // tween begins, not when it is built.
    auto fade = [&](float to, float duration) {
        return m.To<float>([&] { return alpha; }, [&](float v) { alpha = v; }, to, duration);
    };
    Sequence s = m.CreateSequence();
    s.Append(fade(1.0f, 2.0f)).AppendInterval(1.5f).Append(fade(0.0f, 0.5f)).AppendCallback([&] { ++loads; });
    EXPECT_FLOAT_EQ(s.Duration(), 4.0f);

    Frames(m, 4);  // 1 s: out-quad half way is 0.75
    EXPECT_FLOAT_EQ(alpha, 0.75f);
    Frames(m, 4);  // 2 s
    EXPECT_FLOAT_EQ(alpha, 1.0f);
    Frames(m, 6);  // 3.5 s: still holding
    EXPECT_FLOAT_EQ(alpha, 1.0f);
    // At 3.75 s the fade out is half way; out-quad has covered 0.75 of the way from 1 to 0,
    // leaving 0.25.
    Frames(m, 1);  // the second fade read its start (1) when it began
    EXPECT_FLOAT_EQ(alpha, 0.25f);
    EXPECT_EQ(loads, 0);
    Frames(m, 1);  // 4 s
    EXPECT_FLOAT_EQ(alpha, 0.0f);
    EXPECT_EQ(loads, 1);
    EXPECT_FALSE(s.IsActive());
}

TEST(Sequence, OrderOfAppendJoinInsertAndCallbacks) {
    TweenManager m;
    std::vector<std::string> trace;
    // The returned callback outlives this call, so it copies the name pointer and refers only to
    // trace, which belongs to the test.
    auto mark = [&](const char* name) { return [&trace, name] { trace.push_back(name); }; };
    auto step = [&](const char* name, float duration) {
        return m.Float(0.0f, 1.0f, duration, [](float) {}).OnStart(mark(name));
    };
    // Before the prepend, "a" and "a'" start at 0, "inserted" at 0.25 and "b" at 1.5. The prepend
    // shifts them to 0.5, 0.75 and 2.0. "zero" is inserted after it and so stays at 0, ahead of
    // "begin".
    Sequence s = m.CreateSequence();
    s.AppendCallback(mark("begin"))
        .Append(step("a", 1.0f))
        .Join(step("a'", 0.5f))
        .AppendInterval(0.5f)
        .AppendCallback(mark("after interval"))
        .Append(step("b", 1.0f))
        .Insert(0.25f, step("inserted", 0.25f))
        .PrependInterval(0.5f)
        .InsertCallback(0.0f, mark("zero"))
        .OnComplete(mark("complete"));
    // The prepended interval moved everything added before it by 0.5 s.
    EXPECT_FLOAT_EQ(s.Duration(), 3.0f);
    std::vector<std::vector<std::string>> frames;
    // Eight steps reach 4 s, past the 3 s end, so the last two frames prove that nothing fires
    // after completion.
    for (int i = 0; i < 8; ++i) {
        trace.clear();
        m.Update(0.5f, 0.5f);
        frames.push_back(trace);
    }
    const std::vector<std::vector<std::string>> expected = {
        {"zero", "begin", "a", "a'"},  // 0.5: by start time, ties in the order they were added
        {"inserted"},                  // 1.0 (inserted at 0.75)
        {},                            // 1.5
        {"after interval", "b"},       // 2.0
        {},                            // 2.5
        {"complete"},                  // 3.0
        {},
        {},
    };
    EXPECT_EQ(frames, expected);
}

TEST(Sequence, BigStepStillRunsEverythingInOrder) {
    TweenManager m;
    std::vector<std::string> trace;
    float value = 0.0f;
    Sequence s = m.CreateSequence();
    // Both tweens read the same value, so the second can start at 5 only if the first was driven
    // to its end before it, even within one update.
    s.Append(m.To<float>([&] { return value; }, [&](float v) { value = v; }, 5.0f, 1.0f).OnComplete([&] {
         trace.push_back("first done at " + std::to_string(int(value)));
     }))
        .AppendCallback([&] { trace.push_back("callback"); })
        .Append(m.To<float>([&] { return value; }, [&](float v) { value = v; }, 9.0f, 1.0f).OnStart([&] {
            trace.push_back("second starts at " + std::to_string(int(value)));
        }));
    m.Update(10.0f, 10.0f);
    EXPECT_EQ(trace, (std::vector<std::string>{"first done at 5", "callback", "second starts at 5"}));
    EXPECT_FLOAT_EQ(value, 9.0f);
}

TEST(Sequence, PlayBackwardsUndoesChildrenAndCrossesCallbacks) {
    TweenManager m;
    float a = 0.0f, b = 0.0f;
    int crossed = 0;
    Sequence s = m.CreateSequence();
    s.Append(m.Float(0.0f, 1.0f, 1.0f, [&](float v) { a = v; }).SetEase(Ease::Linear))
        .AppendCallback([&] { ++crossed; })
        .Append(m.Float(0.0f, 1.0f, 1.0f, [&](float v) { b = v; }).SetEase(Ease::Linear));
    // Without this the sequence would be killed on completing and could not be played backwards or
    // restarted. It is therefore killed by hand at the end.
    s.SetAutoKill(false);
    Frames(m, 8);
    EXPECT_TRUE(s.IsComplete());
    EXPECT_EQ(crossed, 1);
    s.PlayBackwards();
    // Back from 2 s to 1.5 s: only b is undone so far, while a keeps its end value.
    Frames(m, 2);
    EXPECT_FLOAT_EQ(b, 0.5f);
    EXPECT_FLOAT_EQ(a, 1.0f);
    Frames(m, 4);
    EXPECT_EQ(crossed, 2) << "crossing back fires it again";
    EXPECT_FLOAT_EQ(b, 0.0f);
    EXPECT_FLOAT_EQ(a, 0.5f);
    // Two frames would reach 0; the extra ones check that playback stops there.
    Frames(m, 4);
    EXPECT_FLOAT_EQ(a, 0.0f);
    EXPECT_FALSE(s.IsPlaying());
    s.Restart();
    // 1.25 s after the restart: a is finished, b is a quarter through, and the callback at 1 s has
    // fired a third time.
    Frames(m, 5);
    EXPECT_FLOAT_EQ(a, 1.0f);
    EXPECT_FLOAT_EQ(b, 0.25f);
    EXPECT_EQ(crossed, 3);
    s.Kill();
}

TEST(Sequence, LoopsReplayCallbacksEveryCycle) {
    TweenManager m;
    int atZero = 0, atEnd = 0;
    float value = 0.0f;
    Sequence s = m.CreateSequence();
    s.AppendCallback([&] { ++atZero; })
        .Append(m.Float(0.0f, 2.0f, 1.0f, [&](float v) { value = v; }).SetEase(Ease::Linear))
        .AppendCallback([&] { ++atEnd; })
        .SetLoops(3);
    Frames(m, 2);
    EXPECT_FLOAT_EQ(value, 1.0f);
    Frames(m, 2);  // 1.0: end of first cycle, second begins at its start
    EXPECT_EQ(atEnd, 1);
    EXPECT_EQ(atZero, 2);
    EXPECT_FLOAT_EQ(value, 0.0f);
    // This reaches exactly 3 s, the end of the last cycle. No new cycle begins there, so atZero
    // stays at 3 and the value rests at 2 instead of wrapping to 0.
    Frames(m, 8);
    EXPECT_EQ(atZero, 3);
    EXPECT_EQ(atEnd, 3);
    EXPECT_FLOAT_EQ(value, 2.0f);
    EXPECT_FALSE(s.IsActive());
}

TEST(Sequence, KillWithCompleteFinishesNestedTweensAndCallbacks) {
    TweenManager m;
    int owner = 0;
    float value = 0.0f;
    int callbacks = 0;
    Sequence s = m.CreateSequence();
    s.Append(m.Float(0.0f, 3.0f, 1.0f, [&](float v) { value = v; }))
        .AppendInterval(2.0f)
        .AppendCallback([&] { ++callbacks; })
        .SetTarget(&owner);
    Frames(m, 1);
    // Only 0.25 s has passed, so completing must run both the rest of the tween and the callback
    // at 3 s. The count is 1: the nested tween is not counted apart from its sequence.
    EXPECT_EQ(m.Kill(&owner, true), 1);
    EXPECT_FLOAT_EQ(value, 3.0f);
    EXPECT_EQ(callbacks, 1);
}

TEST(Sequence, RefusesStartedNestedAndSelfContainingTweens) {
    TweenManager m;
    Tween started = m.Float(0.0f, 1.0f, 1.0f, [](float) {});
    // One frame is enough to start the tween, and a started tween is refused: the duration stays 0
    // and it keeps running on its own.
    Frames(m, 1);
    Sequence s = m.CreateSequence();
    s.Append(started);
    EXPECT_FLOAT_EQ(s.Duration(), 0.0f);
    EXPECT_FALSE(started.IsNested());

    Sequence inner = m.CreateSequence();
    inner.AppendInterval(1.0f);
    s.Append(inner);
    EXPECT_TRUE(inner.IsNested());
    // s already holds inner, so accepting this would close a cycle; the call leaves s un-nested.
    inner.Append(s);  // would contain itself
    EXPECT_FALSE(s.IsNested());
    Sequence other = m.CreateSequence();
    other.Append(inner);  // already owned
    EXPECT_FLOAT_EQ(other.Duration(), 0.0f);
    inner.Kill();  // nested tweens are driven by their sequence only
    EXPECT_TRUE(inner.IsActive());
    EXPECT_EQ(m.ActiveCount(), 3);  // started, s, other
}

TEST(Sequence, NestedSequenceTimesAndSequenceEase) {
    TweenManager m;
    float value = 0.0f;
    Sequence inner = m.CreateSequence();
    inner.Append(m.Float(0.0f, 4.0f, 1.0f, [&](float v) { value = v; }).SetEase(Ease::Linear));
    Sequence outer = m.CreateSequence();
    // The ease bends the time of the whole sequence, interval included. At 1 s the eased time is
    // only 2 * 0.5^2 = 0.5, so inner begins later than its 1 s position suggests, at about 1.41 s.
    outer.AppendInterval(1.0f).Append(inner).SetEase(Ease::InQuad);  // eased over its 2 s
    Frames(m, 6);  // 1.5 s -> eased time 2 * 0.75^2 = 1.125 -> inner at 0.125
    EXPECT_FLOAT_EQ(value, 0.5f);
    Frames(m, 2);
    EXPECT_FLOAT_EQ(value, 4.0f);
}

TEST(Sequence, ChildHandlesOutliveTheirSequence) {
    TweenManager m;
    Tween child = m.Float(0.0f, 1.0f, 0.5f, [](float) {});
    m.CreateSequence().Append(child);  // no handle kept: the scheduler owns the sequence
    Frames(m, 4);                      // completes, is killed and released
    EXPECT_FALSE(child.IsActive());
    EXPECT_FALSE(child.IsPlaying());
    EXPECT_TRUE(child.IsComplete());
    // Killing through a handle whose tween is already gone must do no harm; there is nothing to
    // compare, the test just has to get past it.
    child.Kill();
}

}  // namespace
}  // namespace platform
