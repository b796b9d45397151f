/*
 * Builds small object trees by hand, sets the fields of one component, advances the world's clock
 * and reads back transforms, flags and callbacks. Rotation, scale following, camera shake and
 * tweens need frames to act, while the hole test of the click panel and the choice of guest
 * animation are called and checked directly. The table-driven tests reuse one world for their
 * cases, so objects of an earlier case live on unless the loop destroys them. The time scale is
 * static state, and the test that changes it also restores it.
 */
#include "anim/anim_test_util.h"
#include "anim/camera_rig_extention.h"
#include "anim/click_penetrate_panel.h"
#include "anim/home_test.h"
#include "anim/play_tween_animation.h"
#include "anim/rotation.h"
#include "anim/scale_sync.h"
#include "anim/spine_play_controller.h"
#include "platform/anim/noise_settings.h"
#include "platform/anim/tween_animation.h"
#include "platform/anim/virtual_camera.h"
#include "platform/core/rect_transform.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/skeleton/animation_state.h"
#include "platform/skeleton/skeleton_renderer.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_raycaster.h"

using namespace platform;
using anim_test::Callback;

namespace {

class SceneComponentsTest : public anim_test::AnimWorld {};

TEST_F(SceneComponentsTest, RotationKeepsTurningWhileTheGameIsPaused) {
    auto* r = SceneObject::CreateObject("spinner")->AddComponent<Rotation>();
    r->speed = 90;
    // Scaled time stands still from here on, so turning can only come from unscaled time.
    Time::SetTimeScale(0);
    Run(1.0f);
    // Put back before the check, because the scale is static and would otherwise stay at 0 for
    // code that runs later.
    Time::SetTimeScale(1);
    // 90 degrees a second for one second. The tolerance of half a degree equals about 0.006
    // seconds of turning, so a lost frame at 60 a second, worth 1.5 degrees, would fail.
    EXPECT_NEAR(r->transform().localEulerAngles().z, 90, 0.5);
}

TEST_F(SceneComponentsTest, ScaleSyncFollowsForItsLifeTime) {
    struct Case {
        const char* name;
        float life;
        bool alive;
    };
    const Case cases[] = {{"no life time: for ever", 0, true},
                          {"two seconds, then it removes itself", 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject* leader = SceneObject::CreateObject("leader");
        SceneObject* follower = SceneObject::CreateObject("follower");
        // A life time of 0 means no limit, not an immediate end.
        follower->AddComponent<ScaleSync>()->InitSync(&leader->transform(), c.life);
        leader->transform().SetLocalScale({2, 2, 2});
        Run(1.0f);
        EXPECT_EQ(follower->transform().localScale(), Vector3(2, 2, 2));
        Run(1.1f);
        // By now 2.1 seconds have passed, more than the life time of 2. The leader changes only
        // after that, so an ended follower must still show 2 while a living one takes over 3.
        leader->transform().SetLocalScale({3, 3, 3});
        Run(0.1f);
        EXPECT_EQ(follower->GetComponent<ScaleSync>() != nullptr, c.alive);
        // Only the component goes away; the object that carried it stays.
        EXPECT_FALSE(follower->IsDestroyed());
        EXPECT_EQ(follower->transform().localScale().x, c.alive ? 3.0f : 2.0f);
    }
}

TEST_F(SceneComponentsTest, HomeTestPlaysFrontOrBackByTheParentsHeight) {
    SceneObject* home = SceneObject::CreateObject("home");
    auto* test = home->AddComponent<HomeTest>();
    std::vector<SpinePlayController*> ctrls;
    // The seat's height picks the side: 1 leads to the front actions and -1 to the back ones. The
    // guest stays at its seat's origin, so its own local height can't be what decides.
    for (float y : {1.0f, -1.0f}) {
        SceneObject* seat = SceneObject::CreateObject("seat", &home->transform());
        seat->transform().SetLocalPosition({0, y, 0});
        SceneObject* guest = SceneObject::CreateObject("guest", &seat->transform());
        guest->AddComponent<SkeletonRenderer>()->SetSkeletonData(anim_test::Data());
        auto* c = guest->AddComponent<SpinePlayController>();
        c->target = guest;
        // Each pair maps an action name to an animation in the skeleton data, and two animations
        // serve two actions each. The checks below compare the action name: while "walk" runs, the
        // controller reports "eat_front".
        const std::pair<const char*, const char*> actions[] = {
            {"sit_front", "order"}, {"sit_back", "still"},     {"eat_front", "walk"},
            {"eat_back", "swing"},  {"sit_front_s1", "order"}, {"sit_back_s1", "still"}};
        for (const auto& [name, animation] : actions) {
            CustomSpineAnimation a;
            a.m_Name = name;
            a.m_Animation = animation;
            c->m_Animations.push_back(a);
        }
        ctrls.push_back(c);
    }
    test->PlayGuestEat();
    EXPECT_EQ(ctrls[0]->CurAnimName(), "eat_front");
    EXPECT_EQ(ctrls[1]->CurAnimName(), "eat_back");
    test->PlayGuestsSitIdle2();
    EXPECT_EQ(ctrls[0]->CurAnimName(), "sit_front_s1");
    // Looks at the playing entry of track 0, since the name alone would not tell whether the idle
    // animation repeats.
    EXPECT_TRUE(ctrls[1]->target->GetComponent<SkeletonRenderer>()->animationState()->GetCurrent(0)->loop);
}

TEST_F(SceneComponentsTest, ClickPenetratePanelHoles) {
    SceneObject* canvas = SceneObject::CreateObject("canvas", nullptr, true);
    canvas->AddComponent<Canvas>();
    auto* panel =
        SceneObject::CreateObject("panel", &canvas->transform(), true)->AddComponent<ClickPenetratePanel>();
    // The holes are siblings of the panel under the canvas. They are plain rectangles that mark an
    // area, and the panel only learns of them through target1 and target2.
    auto hole = [&](const char* name, Vector2 pos) {
        RectTransform* rt = SceneObject::CreateObject(name, &canvas->transform(), true)->rectTransform();
        rt->SetAnchoredPosition(pos);
        rt->SetSizeDelta({100, 100});
        return rt;
    };
    RectTransform* a = hole("a", {0, 0});
    Rect ra = UIRaycaster::ScreenRect(*a);
    Vector2 inA = ra.center(), outside(ra.xMax() + 500, ra.yMax() + 500);
    struct Case {
        const char* name;
        RectTransform *t1, *t2;
        Vector2 point;
        bool hits;
    };
    // The panel catches a point unless one of its targets contains it. A null target contains
    // nothing, so with both null the whole panel catches clicks, and either target works without
    // the other.
    const Case cases[] = {
        {"no targets: every point hits", nullptr, nullptr, inA, true},
        {"a click on target1 passes through", a, nullptr, inA, false},
        {"a click elsewhere is caught", a, nullptr, outside, true},
        {"a missing target1 holds no point", nullptr, a, outside, true},
        {"target2's hole", nullptr, a, inA, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        panel->target1 = c.t1;
        panel->target2 = c.t2;
        EXPECT_EQ(panel->IsRaycastLocationValid(c.point, nullptr), c.hits);
    }
    // Through the UI raycast: inside the hole the panel is passed over, beside it the panel is hit.
    panel->target1 = a;
    panel->target2 = nullptr;
    // The panel now reaches 500 units from its middle and the hole only 50, so the point 300 to
    // the right of the hole's centre tests the panel alone.
    panel->rectTransform()->SetSizeDelta({1000, 1000});
    UIRaycaster raycaster;
    raycaster.Build();  // fits the canvas to the screen first
    // Worked out again after Build(), because fitting the canvas can move the hole on the screen
    // and make the earlier point stale.
    const Vector2 inHole = UIRaycaster::ScreenRect(*a).center();
    auto hitsPanel = [&](const Vector2& p) {
        std::vector<RaycastResult> hits;
        raycaster.RaycastAll(p, hits);
        // Searches the whole hit list and not just the first entry, so the order of the results
        // doesn't matter.
        return std::any_of(hits.begin(), hits.end(), [&](const RaycastResult& r) {
            return r.gameObject.Get() == &panel->sceneObject();
        });
    };
    EXPECT_FALSE(hitsPanel(inHole)) << "a click in the hole passes through the panel";
    EXPECT_TRUE(hitsPanel(inHole + Vector2(300, 0))) << "beside the hole the panel catches the click";
}

TEST_F(SceneComponentsTest, CameraRigNoiseProfileAndShake) {
    SceneObject* cam = SceneObject::CreateObject("camera");
    SceneObject* rig = SceneObject::CreateObject("vcam");
    rig->transform().SetPosition({1, 2, -10});
    auto* vcam = rig->AddComponent<VirtualCamera>();
    // The virtual camera stands on its own object and moves this transform. Without noise the
    // camera ends up exactly at the rig's position, which gives the shake below a fixed point to
    // be measured from.
    vcam->camera = &cam->transform();
    NoiseSettings profile;
    // The 0.5 is the amplitude. With a gain of 2 the camera may leave x = 1 by at most 0.5 * 2 =
    // 1, the limit used in the loop.
    profile.position[0] = {{2.0f, 0.5f, 0.0f}};
    CameraRigExtention::SetNoiseProfile(vcam, &profile);  // no noise stage: nothing
    Run(0.1f);
    EXPECT_EQ(cam->transform().position(), Vector3(1, 2, -10));
    auto* noise = rig->AddComponent<MultiChannelNoise>();
    // Called without gains, so the defaults are written: 1.5 for the amplitude and 0.5 for the
    // frequency.
    CameraRigExtention::SetNoiseProfile(vcam, &profile);
    EXPECT_EQ(noise->m_NoiseProfile.Get(), &profile);
    EXPECT_FLOAT_EQ(noise->m_AmplitudeGain, 1.5f);
    EXPECT_FLOAT_EQ(noise->m_FrequencyGain, 0.5f);
    CameraRigExtention::SetNoiseProfile(vcam, &profile, 2.0f, 1.0f);
    EXPECT_FLOAT_EQ(noise->m_AmplitudeGain, 2.0f);
    bool moved = false;
    // Noise can pass through zero at a given step, so one sample proves little. The loop wants a
    // shift above 0.1 at least once and the upper limit kept at each step, with 1e-4 allowed for
    // rounding.
    for (int i = 0; i < 30; ++i) {
        world.Step();
        moved = moved || std::abs(cam->transform().position().x - 1) > 0.1f;
        EXPECT_LE(std::abs(cam->transform().position().x - 1), 0.5f * 2.0f + 1e-4f);
    }
    EXPECT_TRUE(moved);
}

TEST_F(SceneComponentsTest, PlayTweenAnimationDirectionsAndCompletion) {
    struct Case {
        const char* name;
        bool forward;
        PlayTweenAnimation::Direction direction;
        PlayTweenAnimation::DisableCondition disable;
        float endX;
        bool activeAfter;
    };
    using D = PlayTweenAnimation::Direction;
    using C = PlayTweenAnimation::DisableCondition;
    // An end of 10 means the tween ran forwards and 0 that it ran backwards. Either Play(false) or
    // a Reverse setting turns the run round, and Toggle starts with a forward run. The panel is
    // switched off only when the direction actually played matches the disable condition, not when
    // Play's argument does.
    const Case cases[] = {
        {"forward", true, D::Forward, C::DoNotDisable, 10, true},
        {"Play(true) with Reverse plays backwards", true, D::Reverse, C::DoNotDisable, 0, true},
        {"Play(false) forward-configured plays backwards", false, D::Forward, C::DisableAfterReverse, 0,
         false},
        {"disable after forward", true, D::Toggle, C::DisableAfterForward, 10, false},
        {"reverse does not trip disable-after-forward", true, D::Reverse, C::DisableAfterForward, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject* panel = SceneObject::CreateObject("panel");
        auto* anim = panel->AddComponent<TweenAnimation>();
        anim->animationType = TweenAnimation::AnimationType::LocalMove;
        anim->endValueV3 = {10, 0, 0};
        anim->duration = 0.5f;
        anim->easeType = Ease::Linear;
        // The id ties the animation to the player's group below. Animations with another id on the
        // same object are left alone.
        anim->id = "show";
        auto* other = panel->AddComponent<TweenAnimation>();  // another group: not driven
        other->animationType = TweenAnimation::AnimationType::Scale;
        other->endValueV3 = {5, 5, 5};
        other->autoPlay = false;
        other->id = "other";
        auto* play = panel->AddComponent<PlayTweenAnimation>();
        play->target = panel;
        play->group = "show";
        play->playDirection = c.direction;
        play->disableWhenFinished = c.disable;
        // Gives the new components a few frames to start before Play is called.
        Run(0.05f);
        int done = 0;
        play->Play(c.forward, Callback<LuaDelegateVoid>([&] { ++done; }));
        // Stays true between Play and the end of the driven animation, when the callback fires.
        EXPECT_TRUE(play->waiting());
        // 0.3 seconds is short of the 0.5 second duration, so the callback must not have come yet.
        // With the next 0.4 the total is 0.7, safely past the end.
        Run(0.3f);
        EXPECT_EQ(done, 0);
        Run(0.4f);
        EXPECT_EQ(done, 1);
        EXPECT_NEAR(panel->transform().localPosition().x, c.endX, 1e-3);
        EXPECT_EQ(panel->activeSelf(), c.activeAfter);
        // The scale tween would have ended at 5, so an unchanged scale shows that the other group
        // was not played.
        EXPECT_EQ(panel->transform().localScale(), Vector3(1, 1, 1));
        // Removed so that the next case starts with a fresh panel. The short run lets the
        // destruction complete first.
        Object::Destroy(panel);
        Run(0.05f);
    }
}

TEST_F(SceneComponentsTest, PlayTweenAnimationWithoutAnimationsCallsBackAtOnce) {
    SceneObject* o = SceneObject::CreateObject("empty");
    auto* play = o->AddComponent<PlayTweenAnimation>();
    play->target = o;
    play->disableWhenFinished = PlayTweenAnimation::DisableCondition::DisableAfterForward;
    int done = 0;
    play->Play(true, Callback<LuaDelegateVoid>([&] { ++done; }));
    // No frame has run since Play: with nothing to wait for, the callback and the disable
    // condition are both handled inside the call.
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(o->activeSelf());
    // An inactive object without EnableThenPlay: nothing happens, the callback waits.
    play->Play(true, Callback<LuaDelegateVoid>([&] { ++done; }));
    EXPECT_EQ(done, 1);
    play->ifDisableOnPlay = PlayTweenAnimation::EnableCondition::EnableThenPlay;
    // With the earlier condition the object would be enabled and then switched off again within
    // the same call, and the check on activeSelf could not tell the difference.
    play->disableWhenFinished = PlayTweenAnimation::DisableCondition::DoNotDisable;
    play->Play(true, Callback<LuaDelegateVoid>([&] { ++done; }));
    EXPECT_TRUE(o->activeSelf());
    // One more than before. The callback passed while the object was inactive did not run as well,
    // or the count would be 3.
    EXPECT_EQ(done, 2);
}

TEST_F(SceneComponentsTest, TweenAnimationsById) {
    std::vector<TweenAnimation*> anims;
    // Two animations share id "a" and one has "b", each on its own object. The static calls return
    // how many they reached, so 2 and 1 are expected below.
    for (const char* id : {"a", "a", "b"}) {
        auto* t = SceneObject::CreateObject("o")->AddComponent<TweenAnimation>();
        t->animationType = TweenAnimation::AnimationType::LocalMove;
        t->endValueV3 = {1, 0, 0};
        t->duration = 0.2f;
        t->autoPlay = false;
        // Keeps the finished tween alive. Otherwise the group "a" tweens would be gone after
        // completing and could not be rewound.
        t->autoKill = false;
        t->id = id;
        anims.push_back(t);
    }
    Run(0.5f);
    EXPECT_EQ(anims[0]->transform().localPosition().x, 0.0f);  // not auto-played
    EXPECT_EQ(TweenAnimation::DOPlayById("a"), 2);
    Run(0.5f);
    EXPECT_FLOAT_EQ(anims[1]->transform().localPosition().x, 1.0f);
    EXPECT_EQ(anims[2]->transform().localPosition().x, 0.0f);
    EXPECT_EQ(TweenAnimation::DORewindById("a"), 2);
    // Read without a frame in between, because rewinding puts the start value back at once.
    EXPECT_EQ(anims[0]->transform().localPosition().x, 0.0f);
    int completed = 0;
    anims[2]->onComplete.push_back([&] { ++completed; });
    // Restarting also works for a tween that has not been played yet: "b" stood still until this
    // call.
    TweenAnimation::DORestartById("b");
    Run(0.5f);
    EXPECT_EQ(completed, 1);
    // The tween is still there to be killed after completing, again because autoKill is off.
    EXPECT_EQ(TweenAnimation::DOKillById("b"), 1);
    EXPECT_FALSE(anims[2]->tween().IsActive());
}

}  // namespace
