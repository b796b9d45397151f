/*
 * Tests SpinePlayController from a play request to its effects on the target. The fixture gives
 * the controller a table with two actions, "attack" for the animation "walk" and "split" for
 * "swing", while other names are taken as animations of the skeleton. A successful start can move
 * the target, start track 0 and choose between a separator and a sorting group; a failed one must
 * leave the target, the current name and the sorting alone. Callbacks append to one list, so the
 * tests check their order as well as their arguments.
 */
#include "anim/spine_play_controller.h"

#include "anim/anim_test_util.h"
#include "platform/core/transform.h"
#include "platform/skeleton/animation_state.h"
#include "platform/skeleton/skeleton_graphic.h"
#include "platform/skeleton/skeleton_render_separator.h"
#include "platform/skeleton/skeleton_renderer.h"
#include "platform/skeleton/sorting_group.h"

using namespace platform;
using anim_test::Callback;

namespace {

// Holds the target and its controller on two separate objects, which is why the warnings name
// "ctrl" and not "hero". The pointers do not own what they point to.
class SpinePlayControllerTest : public anim_test::AnimWorld {
protected:
    SceneObject* hero = nullptr;
    SkeletonRenderer* renderer = nullptr;
    SpinePlayController* ctrl = nullptr;
    std::vector<std::string> calls;

    // Can be called again within a test: it creates a fresh hero, renderer and controller and
    // points the members at them. It does not clear calls.
    void SetUp() override {
        AnimWorld::SetUp();
        hero = SceneObject::CreateObject("hero");
        renderer = hero->AddComponent<SkeletonRenderer>();
        renderer->SetSkeletonData(anim_test::Data());
        ctrl = SceneObject::CreateObject("ctrl")->AddComponent<SpinePlayController>();
        ctrl->target = hero;
        CustomSpineAnimation attack;
        attack.m_Name = "attack";
        attack.m_Animation = "walk";
        attack.m_Offset = {1, 2, 0};
        attack.m_SortingLayerID = 3;
        attack.m_SortingOrder = 10;
        // Starts as a copy, so "split" keeps the offset (1, 2, 0) and the layer 3 of "attack".
        // Later tests rely on both.
        CustomSpineAnimation split = attack;
        split.m_Name = "split";
        split.m_Animation = "swing";
        split.m_Separator = true;
        split.m_SlotName = "b";
        split.m_SortingOrder = 20;
        ctrl->m_Animations = {attack, split};
    }
    // The tag is captured by value and written before the animation name, so that two callbacks on
    // the same animation can be told apart. The callback also captures this and must not run after
    // the fixture is gone.
    LuaDelegateSpinePlayComplated Completed(const std::string& tag) {
        return Callback<LuaDelegateSpinePlayComplated>(
            [this, tag](const std::string& animation) { calls.push_back(tag + ":" + animation); });
    }
    // The float is cut to an int to give short, exact text: 0.0 is recorded as 0.
    LuaDelegateAnimationEvent Events() {
        return Callback<LuaDelegateAnimationEvent>([this](const std::string& s, int i, float f) {
            calls.push_back("event:" + s + "," + std::to_string(i) + "," +
                            std::to_string(static_cast<int>(f)));
        });
    }
};

TEST_F(SpinePlayControllerTest, PlayTwiceKeepsTheRunningEntryAndBothCallbacksFireEachLoop) {
    ASSERT_TRUE(ctrl->Play("walk", true, Completed("first")));
    Run(0.5f);
    TrackEntry* entry = renderer->animationState()->GetCurrent(0);
    float before = entry->trackTime();
    // The same animation is already running, so the entry and its time stay as they are, and the
    // second callback joins the first instead of replacing it. At each loop end they fire in the
    // order they were added.
    EXPECT_TRUE(ctrl->Play("walk", true, Completed("second")));
    EXPECT_EQ(renderer->animationState()->GetCurrent(0), entry);
    EXPECT_FLOAT_EQ(entry->trackTime(), before);
    Run(1.6f);  // two loop ends
    EXPECT_EQ(calls, (std::vector<std::string>{"first:walk", "second:walk", "first:walk", "second:walk"}));
}

TEST_F(SpinePlayControllerTest, PlayWithRestartStartsFromTheFirstFrame) {
    ASSERT_TRUE(ctrl->Play("walk"));
    Run(0.5f);
    TrackEntry* old = renderer->animationState()->GetCurrent(0);
    // Unlike Play, this replaces the running entry even for the same animation.
    ASSERT_TRUE(ctrl->PlayWithRestart("walk"));
    TrackEntry* now = renderer->animationState()->GetCurrent(0);
    EXPECT_NE(now, old);
    EXPECT_FLOAT_EQ(now->trackTime(), 0.0f);
}

TEST_F(SpinePlayControllerTest, MappedActionsMoveTheTargetAndReportTheAnimation) {
    // A position other than zero shows that the offset replaces it: the result is (1, 2, 0), not
    // the sum (10, 11, 9).
    hero->transform().SetLocalPosition({9, 9, 9});
    ASSERT_TRUE(ctrl->Play("attack", false, Completed("done"), Events()));
    // Two names are in use: CurAnimName gives the requested action, while the completion callback
    // receives the skeleton's animation, here "walk".
    EXPECT_EQ(ctrl->CurAnimName(), "attack");
    EXPECT_EQ(hero->transform().localPosition(), Vector3(1, 2, 0));
    EXPECT_EQ(renderer->animationState()->GetCurrent(0)->animation().name, "walk");
    Run(1.2f);
    EXPECT_EQ(calls, (std::vector<std::string>{"event:start,0,0", "event:left,0,0", "event:right,0,0",
                                               "event:bye,0,0", "done:walk"}));
    EXPECT_TRUE(ctrl->CheckHasAnimName("attack"));
    EXPECT_FALSE(ctrl->CheckHasAnimName("swing"));  // in the skeleton, not in the table
    EXPECT_FALSE(ctrl->CheckHasAnimName("walk"));
}

TEST_F(SpinePlayControllerTest, FailedStartsLogTheirWarningAndChangeNothing) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string action;
        std::string warning;
    };
    // The lambdas read ctrl when they are called, not when the table is built, so they change the
    // controller that SetUp has just made for the case.
    const Case cases[] = {
        {"no target", [&] { ctrl->target = nullptr; }, "walk",
         "SpinePlayController:Play target is null, obj=ctrl"},
        {"empty action", [] {}, "", "SpinePlayController:Play animationName is empty, obj=ctrl"},
        {"no skeleton on the target", [&] { ctrl->target = SceneObject::CreateObject("plain"); }, "walk",
         "SpinePlayController:Play IAnimationStateComponent AnimationState is invalid, obj=ctrl, "
         "action=walk"},
        {"animation not in the skeleton", [] {}, "fly",
         "SpinePlayController:Play not found animation, obj=ctrl, action=fly, animation=fly"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh objects for each case, since an earlier case may have changed the target. The log
        // is cleared after arrange, so that it holds just the warnings of the three calls below.
        SetUp();
        c.arrange();
        log.Clear();
        hero->transform().SetLocalPosition({5, 5, 5});
        ctrl->SetCurAnimName("before");
        EXPECT_FALSE(ctrl->Play(c.action, true, Completed("x")));
        EXPECT_FALSE(ctrl->PlayWithRestart_GetTrack(c.action).has_value());
        EXPECT_FALSE(ctrl->PlayReverse(c.action));
        // The three ways to start share one check and one text, so the message says "Play" for the
        // restart and reverse calls too.
        EXPECT_EQ(Warnings(), (std::vector<std::string>{c.warning, c.warning, c.warning}));
        EXPECT_EQ(ctrl->CurAnimName(), "before");
        // The missing animation is the strict case: target and skeleton are valid, yet the offset
        // must not be applied before the animation is found.
        EXPECT_EQ(hero->transform().localPosition(), Vector3(5, 5, 5));
        EXPECT_EQ(ctrl->sortingGroup(), nullptr);
    }
}

TEST_F(SpinePlayControllerTest, SeparatorActionsSplitAtTheirSlotAndOthersSortAsAGroup) {
    ASSERT_TRUE(ctrl->Play("split", false));
    SkeletonRenderSeparator* sep = ctrl->separator();
    ASSERT_TRUE(sep);
    EXPECT_TRUE(sep->enabled());
    EXPECT_EQ(renderer->separatorSlotNames, std::vector<std::string>{"b"});
    ASSERT_EQ(sep->partsRenderers.size(), 2u);  // one separator slot: two parts
    EXPECT_EQ(sep->partsRenderers[0]->sortingOrder(), 20);
    // The parts are 5 apart: 20 + 1 * 5 = 25. The fixture sets no step, so this is a default.
    EXPECT_EQ(sep->partsRenderers[1]->sortingOrder(), 25);
    EXPECT_EQ(sep->partsRenderers[1]->sortingLayerID(), 3);
    // The pose was drawn at once: the parts already hold the two slots' triangles.
    EXPECT_EQ(sep->partsRenderers[0]->mesh().vertices.size(), 4u);
    EXPECT_EQ(sep->partsRenderers[1]->mesh().vertices.size(), 3u);
    // The group exists but is off while the separator sorts the parts; the two are not active
    // together.
    ASSERT_TRUE(ctrl->sortingGroup());
    EXPECT_FALSE(ctrl->sortingGroup()->enabled());

    // An action without a separator turns it off but keeps the component. The part meshes are
    // emptied, so the split picture does not remain beside the whole one.
    ASSERT_TRUE(ctrl->Play("attack"));
    EXPECT_FALSE(sep->enabled());
    EXPECT_TRUE(sep->partsRenderers[0]->mesh().vertices.empty());
    EXPECT_TRUE(ctrl->sortingGroup()->enabled());
    EXPECT_EQ(ctrl->sortingGroup()->sortingOrder(), 10);
    EXPECT_EQ(ctrl->sortingGroup()->sortingLayerID(), 3);

    EXPECT_TRUE(ctrl->Play("walk"));  // walk is running (as "attack"): kept, nothing re-sorted
    EXPECT_EQ(ctrl->sortingGroup()->sortingOrder(), 10);
    ASSERT_TRUE(ctrl->PlayWithRestart("walk"));  // no table entry: group with 0 and 0
    EXPECT_EQ(ctrl->sortingGroup()->sortingOrder(), 0);

    ASSERT_TRUE(ctrl->Play("split"));  // the existing separator comes back, re-sorted
    EXPECT_EQ(ctrl->separator(), sep);
    EXPECT_TRUE(sep->enabled());
    EXPECT_EQ(sep->partsRenderers[1]->sortingOrder(), 25);
    EXPECT_EQ(sep->partsRenderers[1]->mesh().vertices.size(), 3u);
}

TEST_F(SpinePlayControllerTest, UiGraphicGetsNoSortingButItsOffset) {
    SceneObject* ui = SceneObject::CreateObject("ui");
    auto* graphic = ui->AddComponent<SkeletonGraphic>();
    graphic->startingAnimation = "still";
    graphic->SetSkeletonData(anim_test::Data());
    ctrl->target = ui;
    EXPECT_EQ(ctrl->GetGraphicStartingAnimName(), std::optional<std::string>("still"));
    // "split" asks for a separator, but a SkeletonGraphic target gets neither that nor a sorting
    // group. The offset and the animation still apply.
    ASSERT_TRUE(ctrl->Play("split"));
    EXPECT_EQ(ui->transform().localPosition(), Vector3(1, 2, 0));
    EXPECT_EQ(ctrl->separator(), nullptr);
    EXPECT_EQ(ctrl->sortingGroup(), nullptr);
    EXPECT_EQ(graphic->animationState()->GetCurrent(0)->animation().name, "swing");
    // With a SkeletonRenderer as the target there is no starting animation to report, and the
    // result is empty, not "".
    ctrl->target = hero;
    EXPECT_EQ(ctrl->GetGraphicStartingAnimName(), std::nullopt);
}

TEST_F(SpinePlayControllerTest, ReverseSpeedAndTrackHandles) {
    EXPECT_FALSE(ctrl->SetSpeed(2));  // no play located a skeleton yet
    EXPECT_EQ(ctrl->GetSpeed(), 0.0f);
    ASSERT_TRUE(ctrl->PlayReverse("walk", false, {}, Events()));
    EXPECT_TRUE(renderer->animationState()->GetCurrent(0)->reverse);
    EXPECT_TRUE(ctrl->SetSpeed(2));
    EXPECT_EQ(ctrl->GetSpeed(), 2.0f);
    Run(0.2f);  // 0.4 s of animation backwards: the last event first
    // Playing backwards meets the events in reverse order. "left" and "start" lie further back
    // than the 0.4 s covered.
    EXPECT_EQ(calls, (std::vector<std::string>{"event:bye,0,0", "event:right,0,0"}));
    auto track = ctrl->Play_GetTrack("walk");
    ASSERT_TRUE(track);
    EXPECT_EQ(track->AnimationName(), "walk");
    EXPECT_FALSE(track->IsComplete());
    // The handle outlives the entry it refers to. After the release it must still answer, and code
    // that waits for IsComplete does not wait for ever.
    renderer->animationState()->ClearTracks();
    EXPECT_FALSE(track->IsValid());
    EXPECT_TRUE(track->IsComplete());  // a released entry reads as finished
}

}  // namespace
