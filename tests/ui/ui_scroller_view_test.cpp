// The recycling scroller over a real scroll rect: live lines follow the viewport whatever the data count.
#include <gtest/gtest.h>

#include "lua/lua_behaviour.h"
#include "platform/core/rect_transform.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/lua/lua_env.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_screen.h"
#include "platform/ui/pointer_event_data.h"
#include "platform/ui/scroll_rect.h"
#include "ui/scroller/ui_scroller_line.h"
#include "ui/scroller/ui_scroller_view.h"
#include "ui/ui_module.h"

namespace platform {
namespace {

// Holds a virtual clock, a fixed 800 x 600 screen, a canvas and a cell template for the tests.
// Types are registered first, because members are built in declaration order before the
// constructor's body creates any component.
class Scroller : public ::testing::Test {
protected:
    Scroller() {
        world.SetClock(ClockMode::Virtual);
        CanvasScreen::SetSize(800, 600);
        canvas = SceneObject::CreateObject("Canvas", nullptr, true);
        canvas->AddComponent<Canvas>();
        CanvasScreen::FitRootCanvases();
        prefab = SceneObject::CreateTemplate("Cell", true);
        // shown gathers the index of each refresh from all lists of a test, so a test that counts
        // one step has to empty it first.
        env.DoStringOrThrow(
            "shown = {} function refresh(scroller, view, index) shown[#shown + 1] = index end");
    }
    // Builds a list 500 high with cells 50 high, so ten lines fill the viewport; the expected
    // numbers below rest on that. The data is loaded only after activation, and one frame runs
    // before the list is handed back.
    UIScrollerView* Make(int perLine, int count) {
        SceneObject* o = SceneObject::CreateObject("List", &canvas->transform(), true);
        o->SetActive(false);  // fields first, as a scene file sets them, then Awake
        static_cast<RectTransform*>(&o->transform())->SetSizeDelta({400, 500});
        o->AddComponent<ScrollRect>();
        auto* v = o->AddComponent<UIScrollerView>();
        v->cellPrefab = Ref<SceneObject>(prefab);
        v->cellSize = {100, 50};
        v->numberOfCellPerLine = perLine;
        v->onRefreshDataView = env.GetFunction<LuaDelegateRefreshScrollerDataView>("refresh");
        o->SetActive(true);
        v->ReloadData(count);
        world.RunFrames(1);
        return v;
    }
    int LiveLines(UIScrollerView* v) const { return v->activeLines().size; }

    bool registered = (RegisterUiModule(), true);
    World world;
    LuaEnv env;
    SceneObject* canvas = nullptr;
    SceneObject* prefab = nullptr;
};

TEST_F(Scroller, LiveLinesFollowTheViewportNotTheData) {
    struct Case {
        const char* name;
        int count;
        float scrollTo;
        int lines, start;
    } cases[] = {
        {"no data, no lines", 0, 0, 0, 0},
        {"one item", 1, 0, 1, 0},
        {"exactly one screenful", 10, 0, 10, 0},
        {"100,000 items at the top: lines 0..9", 100000, 0, 10, 0},
        {"100,000 items in the middle: the line ending at the position is the first", 100000, 2500000, 11,
         49999},
    };
    for (const Case& c : cases) {
        UIScrollerView* v = Make(1, c.count);
        v->SetScrollPositionImmediately(c.scrollTo);
        EXPECT_EQ(LiveLines(v), c.lines) << c.name;
        EXPECT_EQ(v->StartDataIndex(), c.start) << c.name;
        EXPECT_EQ(v->DataCount(), c.count) << c.name;
    }
    UIScrollerView* empty = Make(1, 0);
    EXPECT_EQ(empty->ScrollSize(), 0.0f);
    EXPECT_EQ(empty->EndDataIndex(), 0);
}

TEST_F(Scroller, GridsRefreshOnlyTheLinesComingIntoView) {
    UIScrollerView* v = Make(3, 10);  // 4 lines, the last with data index 9 alone
    EXPECT_EQ(v->NumberOfLines(), 4);
    EXPECT_EQ(LiveLines(v), 4);
    EXPECT_EQ(v->EndDataIndex(), 9);
    EXPECT_EQ(v->activeLines().Last()->cells.size(), 1u);
    EXPECT_EQ(env.DoStringOrThrow("return #shown")[0].AsInt(), 10) << "every cell filled once";

    env.DoStringOrThrow("shown = {}");
    UIScrollerView* big = Make(4, 4000);  // 1000 lines, 11 live
    env.DoStringOrThrow("shown = {}");
    big->SetScrollPositionImmediately(50);  // one line further
    const ValueList r = env.DoStringOrThrow("return #shown, shown[1], shown[4]");
    EXPECT_EQ(r[0].AsInt(), 4) << "only the line coming into view is refreshed";
    EXPECT_EQ(r[1].AsInt(), 40);
    EXPECT_EQ(r[2].AsInt(), 43);

    // Eight items make two lines, fewer than were live, so surplus lines must go and the position
    // must return to 0.
    big->ReloadData(8, 0);  // the data shrinks while scrolled
    EXPECT_EQ(LiveLines(big), 2);
    EXPECT_EQ(big->ScrollPosition(), 0.0f);
}

TEST_F(Scroller, OneCellPerLineIsRefreshedOnlyWhenItsTemplateCarriesALuaBehaviour) {
    Make(1, 3);
    EXPECT_EQ(env.DoStringOrThrow("return #shown")[0].AsInt(), 0) << "a plain template is never refreshed";
    // The template is changed after the first list was built, so only the second list's cells
    // carry the component. shown needs no reset, since the first list added nothing.
    prefab->AddComponent<LuaBehaviour>()->SetEnabled(false);  // off: no script to run here
    Make(1, 3);
    const ValueList r = env.DoStringOrThrow("return #shown, shown[1], shown[3]");
    EXPECT_EQ(r[0].AsInt(), 3) << "one call per line, with the line index";
    EXPECT_EQ(r[1].AsInt(), 0);
    EXPECT_EQ(r[2].AsInt(), 2);
}

TEST_F(Scroller, JumpsBringALineToTheViewportWithEachEasing) {
    // Value 0 is included here, so jumps without a curve must end in the same state and call back
    // once as well.
    for (int type = 0; type <= 32; ++type) {
        UIScrollerView* v = Make(4, 400);
        env.DoStringOrThrow("done = 0 function finished() done = done + 1 end");
        v->JumpToDataIndex(25, 0, 0, static_cast<TweenHelper::Type>(type), 0.2f,
                           env.GetFunction<LuaDelegateVoid>("finished"));
        world.RunFrames(30);
        EXPECT_FLOAT_EQ(v->ScrollPosition(), 6 * 50.0f) << "line 6 (data 24..27) at the start, type " << type;
        EXPECT_EQ(v->StartDataIndex(), 20) << "the line ending at the position is live too, type " << type;
        EXPECT_EQ(env.GetGlobal<int>("done"), 1) << type;
        EXPECT_FALSE(v->IsTweening());
        // No frame runs between this call and the check, so the callback must come from within the
        // jump itself.
        v->JumpToBeginWithDataIndex(25, env.GetFunction<LuaDelegateVoid>("finished"));
        EXPECT_EQ(env.GetGlobal<int>("done"), 2) << "a jump to where it is completes at once";
    }
}

TEST_F(Scroller, SnappingPutsALineOnTheAnchor) {
    UIScrollerView* v = Make(1, 100);
    env.DoStringOrThrow("snapped = -1 function onSnap(scroller, view, index) snapped = index end");
    v->onSnapCompleted = env.GetFunction<LuaDelegateRefreshScrollerDataView>("onSnap");
    v->snapping = true;
    v->SetScrollPositionImmediately(120);
    v->Snap();
    world.RunFrames(30);
    EXPECT_FLOAT_EQ(v->ScrollPosition(), 100.0f) << "the watched line (2) starts the viewport";
    EXPECT_EQ(env.GetGlobal<int>("snapped"), 2);

    struct Case {
        const char* name;
        Vector2 lastDrag, release;
        bool snaps;
    } cases[] = {
        {"released where the last drag was: snap", {10, 10}, {10, 10}, true},
        {"released while flinging: no forced snap", {10, 10}, {10, 40}, false},
    };
    for (const Case& c : cases) {
        v->SetScrollPositionImmediately(170);
        env.DoStringOrThrow("snapped = -1");
        PointerEventData e;
        v->OnBeginDrag(e);
        e.position = c.lastDrag;
        v->OnDrag(e);
        // The same event object is passed on with a new position. Whether it still equals the last
        // drag position decides between a snap and a fling.
        e.position = c.release;
        v->OnEndDrag(e);
        world.RunFrames(30);
        EXPECT_EQ(env.GetGlobal<int>("snapped") != -1, c.snaps) << c.name;
        EXPECT_TRUE(v->snapping) << "snapping restored after the drag";
    }
    v->SetScrollPositionImmediately(0);
    // Snapping is still on and the speed is low, yet at position 0 the list must not report a
    // snap.
    v->SetLinearVelocity(5);
    env.DoStringOrThrow("snapped = -1");
    world.RunFrames(5);
    EXPECT_EQ(env.GetGlobal<int>("snapped"), -1) << "never at position 0";
}

}  // namespace
}  // namespace platform
