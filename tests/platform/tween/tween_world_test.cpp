// The shared scheduler inside the frame loop: installed in the tween phase, driven by scaled and
// unscaled frame time, and emptied when its world goes away.
#include <gtest/gtest.h>

#include "platform/core/rect_transform.h"
#include "platform/core/scene_object.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/tween/transform_tweens.h"
#include "platform/tween/tween_manager.h"

namespace platform {
namespace {

// Gives each test a world on a virtual clock with a step of 0.25 s, so four frames make one second
// whatever the speed of the machine.
class TweenWorld : public ::testing::Test {
protected:
    TweenWorld() {
        world.SetClock(ClockMode::Virtual);
        world.SetVirtualStep(0.25);
    }
    // Must stay above the reference below: members are built in declaration order, so the shared
    // manager is first asked for once a world exists.
    World world;
    TweenManager& tweens = TweenManager::Instance();
};

TEST_F(TweenWorld, TimeScaleZeroHoldsScaledTimeOnly) {
    int scaledCalls = 0, unscaledCalls = 0;
    float value = 0.0f;
    tweens.DelayedCall(
        1.0f, [&] { ++scaledCalls; }, false);
    tweens.DelayedCall(
        1.0f, [&] { ++unscaledCalls; }, true);
    tweens.Float(0.0f, 1.0f, 1.0f, [&](float v) { value = v; }).SetEase(Ease::Linear);
    Time::SetTimeScale(0.0f);
    world.RunFrames(4);
    EXPECT_EQ(unscaledCalls, 1);
    EXPECT_EQ(scaledCalls, 0);
    EXPECT_FLOAT_EQ(value, 0.0f);
    // Two more seconds of unscaled time must not leak into the scaled call.
    world.RunFrames(8);
    EXPECT_EQ(scaledCalls, 0);
    Time::SetTimeScale(1.0f);
    // One second at normal scale finishes the scaled call and the value tween together. Nothing
    // was carried over from the frozen frames.
    world.RunFrames(4);
    EXPECT_EQ(scaledCalls, 1);
    EXPECT_FLOAT_EQ(value, 1.0f);
    EXPECT_EQ(unscaledCalls, 1);
}

TEST_F(TweenWorld, AnchoredPositionTweenWithEaseAndKillByTarget) {
    RectTransform* rect = SceneObject::CreateObject("Float", nullptr, true)->rectTransform();
    rect->SetAnchoredPosition({10, 0});
    TransformTweens::DOAnchorPos(*rect, {30, 40}, 1.0f).SetEase(Ease::InQuad);
    world.RunFrames(2);
    // In-quad at half time gives 0.5^2 = 0.25. The way is (20, 40), so the position is (10, 0) +
    // (5, 10).
    EXPECT_EQ(rect->anchoredPosition(), Vector2(15, 10));
    EXPECT_TRUE(tweens.IsTweening(rect));
    // No target was set here, so the helper itself must tag the tween with the rect for this kill
    // to find it.
    EXPECT_EQ(tweens.Kill(rect), 1);
    world.RunFrames(2);
    EXPECT_EQ(rect->anchoredPosition(), Vector2(15, 10));
}

TEST_F(TweenWorld, TweensEndWithTheirWorld) {
    int calls = 0;
    {
        World other;  // the newest world is the current one
        // Instance() is asked again rather than using the fixture's reference, because the current
        // world has changed.
        TweenManager::Instance().DelayedCall(0.25f, [&] { ++calls; });
        EXPECT_EQ(TweenManager::Instance().ActiveCount(), 1);
    }
    EXPECT_EQ(TweenManager::Instance().ActiveCount(), 0);
    // Half a second passes, twice the delay, so a call that had outlived its world would fire
    // here.
    world.RunFrames(2);
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace platform
