/*
 * Runs the widget tween helpers on a TweenManager that the fixture steps by hand, so progress
 * depends only on the number of frames. A helper ties its tween to the widget it changes, and the
 * tests follow that tie from reading the start value, through easing and snapping, to killing by
 * target and the destruction of the widget. The module is registered before the world is built,
 * and the manager is destroyed before the world.
 */
#include "platform/ui/ui_tweens.h"

#include <gtest/gtest.h>

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/ui_module.h"

namespace platform {
namespace {

class UITweensTest : public ::testing::Test {
protected:
    bool registered = (platform::RegisterPlatformUiModule(), true);
    void Frames(int n) {
        // Both time arguments get the same quarter second, so four frames complete a one-second
        // tween.
        for (int i = 0; i < n; ++i) tweens.Update(0.25f, 0.25f);
    }
    World world;
    TweenManager tweens;
};

TEST_F(UITweensTest, FadeStartsFromTheCurrentAlphaAndTargetsTheGroup) {
    auto* group = SceneObject::CreateObject("Splash", nullptr, true)->AddComponent<CanvasGroup>();
    group->SetAlpha(0.2f);
    Tween fade = UITweens::DOFade(*group, 1.0f, 1.0f, tweens).SetEase(Ease::Linear);
    EXPECT_EQ(fade.Target(), TweenTarget(group));
    group->SetAlpha(0.0f);  // read when the fade starts, not when it was made
    Frames(2);
    // Half of a linear fade from 0 to 1 is 0.5; starting from the earlier 0.2 it would be 0.6.
    EXPECT_FLOAT_EQ(group->alpha(), 0.5f);
    EXPECT_EQ(tweens.Kill(group), 1);
    Frames(2);
    EXPECT_FLOAT_EQ(group->alpha(), 0.5f);
}

TEST_F(UITweensTest, WidgetTweensReachTheirEnds) {
    SceneObject* go = SceneObject::CreateObject("Widget", nullptr, true);
    auto* image = go->AddComponent<Image>();
    auto* slider = go->AddComponent<Slider>();
    slider->SetMaxValue(10.0f);
    int heard = 0;
    slider->onValueChanged().AddListener([&](float) { ++heard; });
    UITweens::DOFade(static_cast<Graphic&>(*image), 0.0f, 1.0f, tweens);
    UITweens::DOColor(*image, Color(1, 0, 0, 1), 1.0f, tweens);
    UITweens::DOFillAmount(*image, 0.25f, 1.0f, tweens);
    UITweens::DOValue(*slider, 10.0f, 1.0f, true, tweens);
    Frames(4);
    EXPECT_EQ(image->color(), Color(1, 0, 0, 1)) << "the later colour tween wins, alpha included";
    EXPECT_FLOAT_EQ(image->fillAmount(), 0.25f);
    EXPECT_FLOAT_EQ(slider->value(), 10.0f);
    // Out-quad gives 4.375, 7.5, 9.375 and 10 at the four quarters, which snap to 4, 8, 9 and 10.
    // Each differs from the one before, so each is heard.
    EXPECT_EQ(heard, 4) << "snapped steps 4, 8, 9, 10 (out-quad)";
}

TEST_F(UITweensTest, ATweenDiesWithItsWidget) {
    SceneObject* go = SceneObject::CreateObject("Gone", nullptr, true);
    auto* group = go->AddComponent<CanvasGroup>();
    int completions = 0;
    Tween fade = UITweens::DOFade(*group, 0.0f, 1.0f, tweens).OnComplete([&] { ++completions; });
    Frames(1);
    // The widget goes a quarter of the way into the fade; the remaining frames must end the tween
    // without counting it as completed.
    Object::DestroyImmediate(go);
    Frames(4);  // would write through a dead pointer
    EXPECT_FALSE(fade.IsActive());
    EXPECT_EQ(completions, 0);
}

}  // namespace
}  // namespace platform
