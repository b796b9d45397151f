/*
 * Tests the helpers around a skeleton renderer: switching between named sorting groups, playing an
 * animation once and then hiding the object, and creating objects or playing animations through
 * static functions. Each test builds its scene in an AnimWorld, puts the shared test skeleton on a
 * renderer, calls the helper and reads the result back from the renderer, the separator or track
 * 0. Where playback matters, Run moves time forward in two steps around the end of the animation,
 * so that the state is seen both during and after the pass.
 */
#include "anim/anim_test_util.h"
#include "anim/framework_tools.h"
#include "anim/play_spine_animation.h"
#include "anim/spine_skeleton_separator_group.h"
#include "platform/core/transform.h"
#include "platform/skeleton/animation_state.h"
#include "platform/skeleton/skeleton_render_separator.h"
#include "platform/skeleton/skeleton_renderer.h"

using namespace platform;
using anim_test::Callback;

namespace {

class SpineComponentsTest : public anim_test::AnimWorld {};

TEST_F(SpineComponentsTest, SeparatorGroupsSwitchByName) {
    SceneObject* o = SceneObject::CreateObject("hero");
    auto* renderer = o->AddComponent<SkeletonRenderer>();
    renderer->SetSkeletonData(anim_test::Data());
    auto* group = o->AddComponent<SpineSkeletonSeparatorGroup>();
    // The last two numbers are the first sorting order and the step between parts: "front" gives
    // 100 + 0 * 10 = 100 and 100 + 1 * 10 = 110.
    group->infos = {{"front", "b", 2, 100, 10}, {"all", "", 4, 0, 1}};
    struct Case {
        const char* name;
        std::string group;
        bool result;
        std::vector<int> separatorSlots;
        bool separatorEnabled;
        std::vector<int> orders;
    };
    const Case cases[] = {
        {"a group splits at its prefix", "front", true, {1}, true, {100, 110}},
        {"an unknown name disables the separator", "back", false, {1}, false, {100, 110}},
        {"an empty name too", "", false, {1}, false, {100, 110}},
        // Existing parts are re-sorted before the separator rebuilds; the prefix "" takes every slot.
        {"another group re-sorts the existing parts", "all", true, {0, 1}, true, {0, 1}},
    };
    // The cases share one group and must run in this order. The two failing names expect slot 1
    // and the orders 100 and 110 that "front" left behind, and "all" needs the parts to exist
    // already.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(group->SetActiveGroup(c.group), c.result);
        EXPECT_EQ(renderer->separatorSlots(), c.separatorSlots);
        EXPECT_TRUE(renderer->separatorSlotNames.empty());  // the stored names are not touched
        ASSERT_TRUE(group->separator());
        EXPECT_EQ(group->separator()->enabled(), c.separatorEnabled);
        std::vector<int> orders;
        for (auto& p : group->separator()->partsRenderers) orders.push_back(p->sortingOrder());
        EXPECT_EQ(orders, c.orders);
    }
    // Nothing to switch here: the object has no renderer and the component has no infos, so the
    // call must return false.
    SceneObject* bare = SceneObject::CreateObject("bare");
    EXPECT_FALSE(bare->AddComponent<SpineSkeletonSeparatorGroup>()->SetActiveGroup("front"));
}

TEST_F(SpineComponentsTest, PlaySpineAnimationHidesItsObjectAfterOnePass) {
    struct Case {
        const char* name;
        bool stopDisable;
        std::string animation;
        bool activeAtCreation, activeWhilePlaying, activeAfter;
    };
    const Case cases[] = {
        {"default: hidden until played and after the pass", true, "swing", false, true, false},
        {"stopDisable off: stays visible", false, "swing", true, true, true},
        {"no animation name: hidden again at once", true, "", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The template's values are in place before the component wakes, as in a scene file.
        SceneObject* templ = SceneObject::CreateTemplate("fx");
        templ->AddComponent<SkeletonRenderer>()->SetSkeletonData(anim_test::Data());
        auto* p = templ->AddComponent<PlaySpineAnimation>();
        p->stopDisable = c.stopDisable;
        p->animationName = c.animation;
        // The copy carries the template's field values. The component has to be fetched again from
        // the copy, because p still points into the template.
        SceneObject* o = Object::Instantiate(*templ);
        auto* play = o->GetComponent<PlaySpineAnimation>();
        EXPECT_EQ(o->activeSelf(), c.activeAtCreation);
        play->Play();
        EXPECT_EQ(o->activeSelf(), c.activeWhilePlaying);
        EXPECT_EQ(play->isPlaying(), c.activeWhilePlaying && !c.animation.empty());
        // At 0.5 s "swing" is still running; the next step takes the total to 1.1 s, past its end.
        Run(0.5f);
        EXPECT_EQ(o->activeSelf(), c.activeWhilePlaying);
        Run(0.6f);
        EXPECT_EQ(o->activeSelf(), c.activeAfter);
        EXPECT_FALSE(play->isPlaying());
        // The track is emptied after the pass even when stopDisable is off and the object stays
        // visible.
        EXPECT_EQ(o->GetComponent<SkeletonRenderer>()->animationState()->GetCurrent(0), nullptr);
    }
}

TEST_F(SpineComponentsTest, FrameworkToolsCreateAndPlayOnce) {
    EXPECT_EQ(FrameworkTools::CreateObject(nullptr, nullptr), nullptr);
    SceneObject* parent = SceneObject::CreateObject("parent");
    parent->transform().SetPosition({3, 4, 0});
    SceneObject* templ = SceneObject::CreateTemplate("item");
    // Values that differ from the defaults make the reset visible: the new object must sit at its
    // parent's origin with scale 1, not at the template's 7 and 2.
    templ->transform().SetLocalPosition({7, 7, 7});
    templ->transform().SetLocalScale({2, 2, 2});
    SceneObject* made = FrameworkTools::CreateObject(templ, &parent->transform());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->transform().parent(), &parent->transform());
    EXPECT_EQ(made->transform().localPosition(), Vector3(0, 0, 0));
    EXPECT_EQ(made->transform().localScale(), Vector3(1, 1, 1));

    auto* renderer = SceneObject::CreateObject("hero")->AddComponent<SkeletonRenderer>();
    renderer->SetSkeletonData(anim_test::Data());
    // A looping entry at triple speed runs first, so the checks below prove that PlaySpine starts
    // a new entry with its own loop flag and time scale.
    renderer->animationState()->SetAnimation(0, "walk", true)->timeScale = 3;
    std::vector<std::string> calls;
    FrameworkTools::PlaySpine(
        renderer, "swing",
        Callback<LuaDelegateSpinePlayComplated>([&](const std::string& a) { calls.push_back(a); }));
    TrackEntry* e = renderer->animationState()->GetCurrent(0);
    ASSERT_TRUE(e);
    EXPECT_FALSE(e->loop);
    EXPECT_EQ(e->timeScale, 1.0f);
    Run(1.1f);
    EXPECT_EQ(calls, std::vector<std::string>{"swing"});  // completed
    // The callback is tied to the end of the entry as well as to its completion, so one play can
    // call it twice. Callers must not count plays by it.
    renderer->animationState()->ClearTracks();
    EXPECT_EQ(calls, (std::vector<std::string>{"swing", "swing"}));  // and ended
}

}  // namespace
