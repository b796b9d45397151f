// The joysticks against a UI root whose main canvas is centred on an 800 x 600 screen.
#include <gtest/gtest.h>

#include <cmath>

#include "map/input/touch_joystick.h"
#include "map/input/touch_joystick_panel.h"
#include "map/input/touch_joystick_sector.h"
#include "platform/core/rect_transform.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/device/handheld.h"
#include "platform/input/input.h"
#include "platform/lua/lua_env.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_screen.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "ui/ui_module.h"
#include "ui/ui_root_helper.h"

namespace platform {
namespace {

// Drives the joysticks by hand-made pointer events and checks the knob's place, the raw value, the
// Lua callbacks and the objects they show or hide. The constructor builds the UI tree, Make hangs
// a joystick with a knob in its middle, and a test then calls OnBeginDrag, OnDrag and OnEndDrag in
// that order. The panel test sends queued input through the event system instead. Time comes from
// the virtual clock, 0.1 s a frame, so a hold is measured by counting frames. Make leaves its
// newest knob in the shared field that Knob() reads.
class Joysticks : public ::testing::Test {
protected:
    Joysticks() {
        RegisterUiModule();  // Function finds the UI root by its script face
        world.SetClock(ClockMode::Virtual);
        world.SetVirtualStep(0.1);
        CanvasScreen::SetSize(800, 600);
        root = SceneObject::CreateObject("UIRoot", nullptr, true);
        root->AddComponent<Canvas>();
        main = SceneObject::CreateObject("MainCanvas", &root->transform(), true);
        auto* mainRect = static_cast<RectTransform*>(&main->transform());
        // Anchors at both corners with no size delta stretch the main canvas over its parent, so
        // its middle is the screen's middle and At can count from (400, 300).
        mainRect->SetAnchorMin({0, 0});
        mainRect->SetAnchorMax({1, 1});
        mainRect->SetSizeDelta({0, 0});
        root->AddComponent<UIRootHelper>()->MainCanvas = Ref<RectTransform>(mainRect);
        // Runs once the root has its Canvas; the tests' pixel positions rely on the 800 x 600 size
        // set above.
        CanvasScreen::FitRootCanvases();
    }
    template <class J>
    J* Make() {
        // No position is given, so the joystick stays in the middle of the main canvas, where At
        // expects it.
        SceneObject* o = SceneObject::CreateObject("Joystick", &main->transform(), true);
        o->AddComponent<Image>();
        knob = SceneObject::CreateObject("Knob", &o->transform(), true);
        J* j = o->AddComponent<J>();
        // The knob has to be set before the frame below, since Start runs in that frame.
        j->KnobTransform = Ref<Transform>(&knob->transform());
        world.RunFrames(1);  // Start
        return j;
    }
    // A pointer at (dx, dy) from the screen centre, where the joystick sits.
    static PointerEventData At(float dx, float dy) {
        PointerEventData e;
        e.position = {400 + dx, 300 + dy};
        return e;
    }
    Vector3 Knob() const { return knob->transform().localPosition(); }

    World world;
    SceneObject* root = nullptr;
    SceneObject* main = nullptr;
    SceneObject* knob = nullptr;
};

// The default range is 100 px, so RawValue is the knob's offset divided by 100. For the finger at
// (300, 400) the pull is 500 long; clamping gives (60, 80), and dropping y leaves the knob at (60,
// 0) and RawValue at (0.6, 0). The value is not stretched back to length 1 afterwards.
TEST_F(Joysticks, RangeAndAxesLimitTheKnob) {
    auto* j = Make<TouchJoystick>();
    struct Case {
        const char* name;
        bool vertical;
        Vector2 finger, raw;
        Vector3 knob;
    } cases[] = {
        {"half a pull right", true, {50, 0}, {0.5f, 0}, {50, 0, 0}},
        {"far up is clamped on the circle", true, {0, 300}, {0, 1}, {0, 100, 0}},
        {"left and down keep their signs", true, {-30, -40}, {-0.3f, -0.4f}, {-30, -40, 0}},
        {"no vertical axis: clamped on the circle, then y dropped", false, {300, 400}, {0.6f, 0}, {60, 0, 0}},
    };
    // One joystick serves all the cases, so each sets the axis switch anew and relies on the reset
    // that ended the case before.
    for (const Case& c : cases) {
        j->VerticalAxisEnabled = c.vertical;
        // The drag begins at the joystick's middle, so the finger offsets in the table are also
        // the pull.
        j->OnBeginDrag(At(0, 0));
        j->OnDrag(At(c.finger.x, c.finger.y));
        EXPECT_NEAR(j->RawValue.x, c.raw.x, 1e-5f) << c.name;
        EXPECT_NEAR(j->RawValue.y, c.raw.y, 1e-5f) << c.name;
        EXPECT_NEAR(Vector3::Distance(Knob(), c.knob), 0.0f, 1e-3f) << c.name;
        j->OnEndDrag(At(c.finger.x, c.finger.y));
        EXPECT_EQ(Knob(), Vector3::zero()) << c.name << ": reset after the drag";
        EXPECT_EQ(j->RawValue, Vector2(0, 0));
    }
    // With dragging switched off, OnBeginDrag must leave the joystick idle, and the OnDrag that
    // follows must not start a drag by itself.
    j->SetCanDrag(false);
    j->OnBeginDrag(At(0, 0));
    j->OnDrag(At(50, 0));
    EXPECT_FALSE(j->dragging());
}

// DragLimitTime delays the drag: the press alone does not move the knob, and the joystick counts
// as dragging after 0.5 s of holding. Releasing sooner has to call off the wait.
TEST_F(Joysticks, AHoldShorterThanTheLimitNeverMovesTheKnob) {
    auto* j = Make<TouchJoystick>();
    LuaEnv env;
    env.DoStringOrThrow("starts = 0 function started() starts = starts + 1 end");
    j->startDragFunc = env.GetFunction<LuaDelegateVoid>("started");
    j->DragLimitTime = 0.5f;
    j->OnBeginDrag(At(60, 0));
    world.RunFrames(3);  // 0.3 s
    j->OnEndDrag(At(60, 0));
    // Five more frames bring the time since the press to 0.8 s, past the limit, so a wait that
    // outlived OnEndDrag would show up here as a moved knob.
    world.RunFrames(5);
    EXPECT_EQ(Knob(), Vector3::zero());
    EXPECT_FALSE(j->dragging());
    // The start callback has run once although the hold was too short to become a drag, so scripts
    // can't take it as a sign that the knob moved.
    EXPECT_EQ(env.GetGlobal<int>("starts"), 1);
    j->OnBeginDrag(At(60, 0));
    // Six frames are 0.6 s, just past the limit. No OnDrag is sent: the knob must go to the
    // position given to OnBeginDrag.
    world.RunFrames(6);
    EXPECT_TRUE(j->dragging()) << "armed after the limit";
    EXPECT_NEAR(Knob().x, 60.0f, 1e-3f);
}

// The sector holds the pull between -30 and 30 degrees, mirrored for pulls to the left. The second
// half covers the cancel zone on the same joystick.
TEST_F(Joysticks, SectorLimitsIndicatorsAndTheCancelZone) {
    auto* s = Make<TouchJoystickSector>();
    s->MinimumAngle = -30.0f;
    s->MaxinmumAngle = 30.0f;
    // A range of 200 keeps the pull of 101 and the later path up to 160 px from being clamped by
    // length.
    s->MaxRange = 200.0f;
    SceneObject* partial = SceneObject::CreateObject("Range", &s->transform(), true);
    SceneObject* full = SceneObject::CreateObject("RangeFull", &s->transform(), true);
    s->RangeViewObject = Ref<SceneObject>(partial);
    s->RangeViewFullObject = Ref<SceneObject>(full);
    // The clamp keeps x and cuts y to the sector's edge: at x = 10 that is 10 * tan(30°), about
    // 5.77, so a finger at (10, 80) puts the knob at (10, 5.77).
    const float t30 = std::tan(30.0f * 3.14159265f / 180.0f) * 10.0f;
    struct Case {
        const char* name;
        Vector2 finger;
        Vector2 knob;
        bool partial, full;
    } cases[] = {
        {"above the sector", {10, 80}, {10, t30}, true, false},
        {"mirrored on the left", {-10, 80}, {-10, t30}, true, false},
        {"below the sector", {10, -80}, {10, -t30}, true, false},
        {"a pull of exactly 101 is full", {101, 0}, {101, 0}, false, true},
        {"a pull of 1 shows neither", {1, 0}, {1, 0}, false, false},
    };
    for (const Case& c : cases) {
        s->OnBeginDrag(At(0, 0));
        s->OnDrag(At(c.finger.x, c.finger.y));
        EXPECT_NEAR(Knob().x, c.knob.x, 1e-3f) << c.name;
        EXPECT_NEAR(Knob().y, c.knob.y, 1e-3f) << c.name;
        EXPECT_EQ(partial->activeSelf(), c.partial) << c.name;
        EXPECT_EQ(full->activeSelf(), c.full) << c.name;
        // The local x of the partial view carries the side of the pull, 1 for right or straight
        // and -1 for left, and is set even in the cases where that view is hidden.
        EXPECT_EQ(partial->transform().localPosition().x, c.finger.x >= 0 ? 1.0f : -1.0f) << c.name;
        s->OnEndDrag(At(c.finger.x, c.finger.y));
    }

    // The cancel zone: 40 px wide, 150 px right of the joystick.
    SceneObject* zone = SceneObject::CreateObject("Cancel", &s->transform(), true);
    zone->transform().SetLocalPosition({150, 0, 0});
    SceneObject* press = SceneObject::CreateObject("CancelPress", &zone->transform(), true);
    // The size of this object sets the zone: 40 px around x = 150 reaches from 130 to 170.
    static_cast<RectTransform*>(&press->transform())->SetSizeDelta({40, 40});
    s->cancelTrn = Ref<Transform>(&zone->transform());
    s->cancelPress = Ref<SceneObject>(press);
    // Start already ran inside Make, before the cancel objects were set, so it is called again to
    // take them in.
    s->Start();
    // The count is shared by the process and may not start at zero, so the checks use the
    // difference.
    const int before = Handheld::vibrationCount();
    s->OnBeginDrag(At(0, 0));
    // 140 enters the zone and vibrates once; 150 and 160 stay inside and add nothing; 50 leaves
    // without vibrating; 145 enters again and makes it two.
    const float path[] = {50, 140, 150, 160, 50, 145};
    const int vibrations[] = {0, 1, 1, 1, 1, 2};
    for (int i = 0; i < 6; ++i) {
        s->OnDrag(At(path[i], 0));
        EXPECT_EQ(Handheld::vibrationCount() - before, vibrations[i]) << "at " << path[i];
        EXPECT_EQ(press->activeSelf(), s->inCancelRange());
    }
    s->OnEndDrag(At(145, 0));
    EXPECT_TRUE(s->inCancelRange()) << "kept after the drag for the scripts to read";
    EXPECT_FALSE(zone->activeSelf());
}

TEST_F(Joysticks, PanelMovesTheJoystickAndReportsTaps) {
    SceneObject::CreateObject("EventSystem")->AddComponent<EventSystem>();
    SceneObject* area = SceneObject::CreateObject("Panel", &main->transform(), true);
    static_cast<RectTransform*>(&area->transform())->SetSizeDelta({800, 600});
    area->AddComponent<Image>();
    auto* j = Make<TouchJoystick>();
    auto* panel = area->AddComponent<TouchJoystickPanel>();
    panel->targetJoy = Ref<TouchJoystick>(j);
    panel->SetEnabled(false);  // as a scene file would have it: the joystick set before the panel wakes
    panel->SetEnabled(true);
    // As last sibling the joystick lies over the panel and would catch the touches itself if its
    // image still took raycasts.
    j->transform().SetAsLastSibling();
    LuaEnv env;
    env.DoStringOrThrow("taps = '' function tapped(p) taps = taps .. string.format('%g,%g ', p.x, p.y) end");
    panel->onClickFun = env.GetFunction<LuaDelegateVector>("tapped");
    world.RunFrames(1);
    EXPECT_FALSE(j->sceneObject().GetComponent<Image>()->raycastTarget()) << "the panel takes the touches";
    using K = InputEvent::Kind;
    // One event a frame, so press, move and release are handled in separate frames.
    auto step = [&](InputEvent e) {
        Input::Enqueue(e);
        world.RunFrames(1);
    };
    step(InputEvent::Pointer(K::PointerDown, 0, {600, 300}));
    step(InputEvent::Pointer(K::PointerUp, 0, {600, 300}));
    EXPECT_EQ(env.GetGlobal<std::string>("taps"), "600,300 ");
    // Pressed at 200 and moved to 230, the drag begins at 230: the joystick's new middle is where
    // the drag was recognised, not where the finger went down.
    step(InputEvent::Pointer(K::PointerDown, 0, {200, 100}));
    step(InputEvent::Pointer(K::PointerMove, 0, {230, 100}));
    EXPECT_TRUE(panel->isDrag());
    EXPECT_NEAR(j->transform().position().x, 230.0f, 1e-3f) << "the joystick jumped to where the drag began";
    step(InputEvent::Pointer(K::PointerMove, 0, {260, 140}));
    // The pull counts from the joystick's new place: (260, 140) less (230, 100) is (30, 40), which
    // over the range of 100 gives (0.3, 0.4).
    EXPECT_NEAR(j->RawValue.x, 0.3f, 1e-4f);
    EXPECT_NEAR(j->RawValue.y, 0.4f, 1e-4f);
    step(InputEvent::Pointer(K::PointerUp, 0, {260, 140}));
    EXPECT_FALSE(panel->isDrag());
    EXPECT_NEAR(j->transform().position().x, 400.0f, 1e-3f) << "back where it started";
    EXPECT_EQ(env.GetGlobal<std::string>("taps"), "600,300 ") << "a drag is no tap";
}

}  // namespace
}  // namespace platform
