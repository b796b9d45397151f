// The screen-side agents: a dragged element snapping to the nearest edge of a 1080 x 1920 canvas, and the
// global touch reporter over real input-queue touches and the event system's ray casts.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lua/lua_host_links.h"
#include "map/drag_adsorption_screen.h"
#include "map/global_ui_click.h"
#include "platform/core/rect_transform.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_screen.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "support/log_capture.h"
#include "ui/ui_root_helper.h"

using platform::RectTransform;
using platform::SceneObject;
using platform::Vector2;

namespace {

// The cast is unchecked, so the object must really have a RectTransform. The objects passed here
// are created with true as the third argument; the one called plain is not and must stay out.
RectTransform* Rect(SceneObject* o) {
    return static_cast<RectTransform*>(&o->transform());
}

// The canvas is 1080 x 1920 with its centre at (540, 960), so its lower-left corner is the screen
// origin and an anchored position is the screen position minus (540, 960). The component under
// test finds the root through the static LuaHostLinks::uiRoot, which is why the fixture sets it.
class DragWorld : public ::testing::Test {
protected:
    DragWorld() {
        world.SetClock(platform::ClockMode::Virtual);
        world.SetVirtualStep(0.05);
        SceneObject* rootObject = SceneObject::CreateObject("UIRoot");
        root = rootObject->AddComponent<UIRootHelper>();
        canvas = SceneObject::CreateObject("MainCanvas", nullptr, true);
        Rect(canvas)->SetSizeDelta({1080, 1920});
        canvas->transform().SetPosition({540, 960, 0});  // screen pixels, lower-left origin
        root->MainCanvas = Rect(canvas);
        LuaHostLinks::uiRoot = [this] { return static_cast<platform::Object*>(root); };
    }
    // The hook is static and its lambda holds this, so it must be cleared here or a later test
    // could call into a destroyed fixture.
    ~DragWorld() override { LuaHostLinks::uiRoot = nullptr; }

    // A 100 x 100 element anchored at the canvas centre, inactive until configured.
    DragAdsorptionScreen* Element(Vector2 at, const std::function<void(DragAdsorptionScreen&)>& setup = {}) {
        SceneObject* o = SceneObject::CreateObject("float", &canvas->transform(), true);
        o->SetActive(false);
        // With both anchors at the centre, the anchored position is the offset from the middle of
        // the canvas, whatever the size of the element.
        Rect(o)->SetAnchorMin({0.5f, 0.5f});
        Rect(o)->SetAnchorMax({0.5f, 0.5f});
        Rect(o)->SetSizeDelta({100, 100});
        Rect(o)->SetAnchoredPosition(at);
        auto* d = o->AddComponent<DragAdsorptionScreen>();
        // Setup runs while the object is inactive, so the flags are final before Start reads them
        // in the step below.
        if (setup) setup(*d);
        o->SetActive(true);
        world.Step();  // Start snaps
        return d;
    }
    platform::PointerEventData At(Vector2 screen) {
        platform::PointerEventData e;
        e.position = screen;
        return e;
    }

    platform::World world;
    UIRootHelper* root = nullptr;
    SceneObject* canvas = nullptr;
};

// The rectangle stops with its side on the edge: 540 - 50 = 490 across and 960 - 50 = 910 up. At
// (300, 50) the right side is 190 away and the top 860, so x moves to 490 and y stays 50. On a
// tie, x zero goes left and y zero goes up, as the two restricted cases show.
TEST_F(DragWorld, TheFirstSnapGoesStraightToTheNearestAllowedEdge) {
    struct Case {
        const char* name;
        Vector2 at;
        bool leftRight, topBottom;
        Vector2 expected;
    } cases[] = {
        {"middle left goes left", {-400, 0}, true, true, {-490, 0}},
        {"right of centre goes right", {300, 50}, true, true, {490, 50}},
        {"near the top goes up", {0, 900}, true, true, {0, 910}},
        {"near the bottom goes down", {20, -950}, true, true, {20, -910}},
        {"only top and bottom", {-400, 0}, false, true, {-400, 910}},
        {"only left and right, x zero counts as left", {0, 900}, true, false, {-490, 900}},
        {"neither stays", {12, 34}, false, false, {12, 34}},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh element, since the snap tested is the one made on Start.
        DragAdsorptionScreen* d = Element(c.at, [&](DragAdsorptionScreen& s) {
            s.leftOrRightAdsorption = c.leftRight;
            s.topOrBomAdsorption = c.topBottom;
        });
        const Vector2 p = Rect(&d->sceneObject())->anchoredPosition();
        EXPECT_NEAR(p.x, c.expected.x, 1e-3f) << c.name;
        EXPECT_NEAR(p.y, c.expected.y, 1e-3f) << c.name;
    }
}

TEST_F(DragWorld, DraggedAndReleasedItAnimatesToTheEdge) {
    // The first snap has already moved it from -400 to -490, which puts its centre at screen x 50.
    DragAdsorptionScreen* d = Element({-400, 0});
    RectTransform* rt = Rect(&d->sceneObject());
    // Grab it 10 px right of its centre and carry it to the right half.
    const Vector2 grab{540 - 490 + 10, 960};
    d->OnBeginDrag(At(grab));
    EXPECT_TRUE(d->isDrag());
    d->OnDrag(At({700, 1000}));
    // The 10 px between pointer and centre are kept during the drag, so it does not jump to the
    // pointer: 700 - 540 - 10 = 150. It was grabbed level with its centre, so y is simply 1000 -
    // 960 = 40.
    EXPECT_NEAR(rt->anchoredPosition().x, 700 - 540 - 10, 1e-3f);
    EXPECT_NEAR(rt->anchoredPosition().y, 40, 1e-3f);
    d->OnEndDrag(At({700, 1000}));
    EXPECT_FALSE(d->isDrag());
    EXPECT_NEAR(rt->anchoredPosition().x, 150, 1e-3f) << "the snap animates, it does not jump";
    // After 0.15 s the element must be between the release point and the edge, and after 0.65 s in
    // all it must have arrived. An animation time outside that range would fail here.
    world.RunFrames(3);
    EXPECT_GT(rt->anchoredPosition().x, 150);
    EXPECT_LT(rt->anchoredPosition().x, 490);
    world.RunFrames(10);
    EXPECT_NEAR(rt->anchoredPosition().x, 490, 1e-3f);
    EXPECT_NEAR(rt->anchoredPosition().y, 40, 1e-3f);
    // Without animation it jumps.
    d->endDragPlayAnim = false;
    // The element now rests at (490, 40), so this grabs it exactly at its centre. Dragged to
    // screen x 100 it lies at -440, and release must put it at -490 with no frame run in between.
    d->OnBeginDrag(At({1030, 1000}));
    d->OnDrag(At({100, 1000}));
    d->OnEndDrag(At({100, 1000}));
    EXPECT_NEAR(rt->anchoredPosition().x, -490, 1e-3f);
}

TEST_F(DragWorld, MissingRootOrRectangleIsLoggedAndSkipped) {
    // The root is taken away before the element is created, because Element already runs the frame
    // in which the snap looks for it.
    LuaHostLinks::uiRoot = nullptr;
    testsupport::LogCapture log;
    DragAdsorptionScreen* d = Element({-400, 0});
    EXPECT_TRUE(log.Has(platform::LogType::Warning, "找不到root"));
    d->OnBeginDrag(At({0, 0}));
    EXPECT_FALSE(d->isDrag()) << "no drag without a root";
    // Still at -400 and not -490, so neither the first snap nor the refused drag moved it.
    EXPECT_NEAR(Rect(&d->sceneObject())->anchoredPosition().x, -400, 1e-3f);

    // With the root back, the object without a RectTransform is the one thing left to warn about.
    LuaHostLinks::uiRoot = [this] { return static_cast<platform::Object*>(root); };
    SceneObject* plain = SceneObject::CreateObject("plain");
    plain->AddComponent<DragAdsorptionScreen>();
    world.Step();
    EXPECT_TRUE(log.Has(platform::LogType::Warning, "找不到RectTranform"));
}

using K = platform::InputEvent::Kind;

TEST(GlobalUIClickTest, ReportsTheFirstTouchesAndTouchesThatStartOnUI) {
    platform::World world;
    world.SetClock(platform::ClockMode::Virtual);
    platform::CanvasScreen::SetSize(800, 600);
    SceneObject::CreateObject("EventSystem")->AddComponent<platform::EventSystem>();
    SceneObject* canvas = SceneObject::CreateObject("Canvas", nullptr, true);
    canvas->AddComponent<platform::Canvas>();
    // Done after the canvas exists, so that it takes the 800 x 600 size before touches are tested
    // against the button.
    platform::CanvasScreen::FitRootCanvases();
    SceneObject* button = SceneObject::CreateObject("button", &canvas->transform(), true);
    Rect(button)->SetAnchorMin({0, 0});
    Rect(button)->SetAnchorMax({0, 0});
    Rect(button)->SetSizeDelta({100, 100});
    // The button covers 50 to 150 on both axes, so the touch at (100, 100) hits it while those at
    // (400, 300), (600, 300) and (500, 500) do not.
    Rect(button)->SetPosition({100, 100, 0});
    button->AddComponent<platform::Image>();

    std::vector<std::string> trace;
    auto* g = SceneObject::CreateObject("global")->AddComponent<GlobalUIClick>();
    // Builds a callback that writes event, finger and whole x as one string, such as start0@100,
    // so a single comparison of trace checks calls, order and arguments together.
    const auto touch = [&](const char* what) {
        return LuaDelegateIntVector(platform::detail::CallableFromFunction(
            std::function<void(int, const Vector2&)>([&trace, what](int finger, const Vector2& p) {
                trace.push_back(std::string(what) + std::to_string(finger) + "@" + std::to_string(int(p.x)));
            })));
    };
    g->onTouchStart = touch("start");
    g->onTouchDrag = touch("drag");
    g->onTouchEnd = touch("end");
    g->onClickUI = LuaDelegateVoid(
        platform::detail::CallableFromFunction(std::function<void()>([&trace] { trace.push_back("ui"); })));

    // Three fingers, the first on the button: only fingers 0 and 1 are reported.
    platform::Input::Enqueue({platform::InputEvent::Pointer(K::PointerDown, 0, {100, 100}),
                              platform::InputEvent::Pointer(K::PointerDown, 1, {400, 300}),
                              platform::InputEvent::Pointer(K::PointerDown, 2, {600, 300})});
    world.Step();
    // The UI call comes before the start of the same finger and appears once, as finger 1 began
    // off the button.
    EXPECT_EQ(trace, (std::vector<std::string>{"ui", "start0@100", "start1@400"}));
    trace.clear();
    // Only finger 0 gets an event; finger 1 is still held, and its drag is expected from its
    // unchanged position.
    platform::Input::Enqueue(platform::InputEvent::Pointer(K::PointerMove, 0, {150, 100}));
    world.Step();
    EXPECT_EQ(trace, (std::vector<std::string>{"drag0@150", "drag1@400"}))
        << "moved and stationary both drag";
    trace.clear();
    platform::Input::Enqueue({platform::InputEvent::Pointer(K::PointerUp, 0, {150, 100}),
                              platform::InputEvent::Pointer(K::PointerCancel, 1, {400, 300}),
                              platform::InputEvent::Pointer(K::PointerUp, 2, {600, 300})});
    world.Step();
    // A cancelled touch ends like a lifted one, and finger 2 is left out of the end reports as it
    // was of the starts.
    EXPECT_EQ(trace, (std::vector<std::string>{"end0@150", "end1@400"}));
    trace.clear();
    // A touch starting off the UI reports no UI click; missing callbacks are skipped.
    g->onTouchEnd = {};
    platform::Input::Enqueue(platform::InputEvent::Pointer(K::PointerDown, 0, {500, 500}));
    world.Step();
    // The release comes in a frame of its own, so the empty onTouchEnd is really reached; the
    // trace must still hold just the start.
    platform::Input::Enqueue(platform::InputEvent::Pointer(K::PointerUp, 0, {500, 500}));
    world.Step();
    EXPECT_EQ(trace, (std::vector<std::string>{"start0@500"}));
}

}  // namespace
