// The scroll rect driven by real touches through the event system: drags, limits, elasticity, inertia.
#include <gtest/gtest.h>

#include "platform/core/rect_transform.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_screen.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/scroll_rect.h"

namespace platform {
namespace {

using K = InputEvent::Kind;

// A view 300 high in the middle of an 800 x 600 screen scrolls content 1000 high, which leaves a
// scroll range of 1000 - 300 = 700. The tests feed it pointer events and run whole frames.
class ScrollRectTest : public ::testing::Test {
protected:
    ScrollRectTest() {
        // With a fixed step of 1/60 s, velocities and spring-back come out the same however fast
        // the machine is.
        world.SetClock(ClockMode::Virtual);
        world.SetVirtualStep(1.0 / 60.0);
        CanvasScreen::SetSize(800, 600);
        SceneObject::CreateObject("EventSystem")->AddComponent<EventSystem>();
        SceneObject* canvas = SceneObject::CreateObject("Canvas", nullptr, true);
        canvas->AddComponent<Canvas>();
        CanvasScreen::FitRootCanvases();
        SceneObject* view = SceneObject::CreateObject("View", &canvas->transform(), true);
        static_cast<RectTransform*>(&view->transform())->SetSizeDelta({100, 300});  // y 150..450 on screen
        // The image gives pointers something to hit; the scroll rect on the same object then
        // receives the drag.
        view->AddComponent<Image>();
        scroll = view->AddComponent<ScrollRect>();
        SceneObject* c = SceneObject::CreateObject("Content", &view->transform(), true);
        content = static_cast<RectTransform*>(&c->transform());
        // Anchored to the view's top edge with its pivot at its own top, the content has
        // anchoredPosition.y 0 when its top shows, and y grows to 700 as it moves up.
        content->SetAnchorMin({0, 1});
        content->SetAnchorMax({1, 1});
        content->SetPivot({0.5f, 1});
        content->SetSizeDelta({0, 1000});
        scroll->SetContent(content);
        scroll->horizontal = false;
        scroll->onValueChanged().AddListener([this](Vector2) { ++changes; });
        world.RunFrames(1);
    }
    // Presses, moves in equal steps and lifts, with a frame for each event so that every step is
    // seen separately. Passing false for release keeps the finger down, so a test can look at the
    // state in the middle of a drag. The fixed x of 400 is the view's centre.
    void Drag(float fromY, float toY, int steps, bool release = true) {
        Input::Enqueue(InputEvent::Pointer(K::PointerDown, 0, {400, fromY}));
        world.RunFrames(1);
        for (int i = 1; i <= steps; ++i) {
            Input::Enqueue(InputEvent::Pointer(K::PointerMove, 0, {400, fromY + (toY - fromY) * i / steps}));
            world.RunFrames(1);
        }
        if (release) {
            Input::Enqueue(InputEvent::Pointer(K::PointerUp, 0, {400, toY}));
            world.RunFrames(1);
        }
    }
    float Y() const { return content->anchoredPosition().y; }

    World world;
    ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
    int changes = 0;
};

TEST_F(ScrollRectTest, DragsMoveTheContentWithinItsLimits) {
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1.0f, 1e-4f) << "the top shows first";
    // Without inertia the content stays where the finger leaves it, so exact positions can be
    // checked.
    scroll->inertia = false;
    // Four steps of 25: the first only begins the drag and the other three move the content by 75.
    Drag(300, 400, 4);
    EXPECT_NEAR(Y(), 75.0f, 1e-3f)
        << "the content follows the finger from where the drag began (the first step)";
    EXPECT_GT(changes, 0);
    scroll->movementType = ScrollRect::MovementType::Clamped;
    // The first step of each drag is again spent on beginning it: 75 + 200 = 275, then 275 + 224 =
    // 499, and the last drag would reach 723 but is held at 700.
    Drag(200, 450, 5);
    Drag(160, 440, 5);
    Drag(160, 440, 5);
    EXPECT_NEAR(Y(), 700.0f, 1e-3f) << "clamped at the bottom end";
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.0f, 1e-4f);

    scroll->movementType = ScrollRect::MovementType::Elastic;
    // The finger stays down, because letting go would start the spring-back before the overshoot
    // could be measured.
    Drag(200, 400, 4, false);
    EXPECT_GT(Y(), 700.0f) << "an elastic drag overshoots";
    EXPECT_LT(Y(), 700.0f + 190.0f) << "but less than the finger";
    Input::Enqueue(InputEvent::Pointer(K::PointerUp, 0, {400, 400}));
    world.RunFrames(120);
    EXPECT_NEAR(Y(), 700.0f, 0.5f) << "and springs back";

    // Half of the 700 range is 350.
    scroll->SetVerticalNormalizedPosition(0.5f);
    EXPECT_NEAR(Y(), 350.0f, 1e-3f);
}

TEST_F(ScrollRectTest, AFlingKeepsGoingAndSlowsDown) {
    Drag(200, 320, 6);  // 20 px a frame, 1200 px/s
    const float atRelease = Y();
    const float speed = scroll->velocity().y;
    EXPECT_GT(speed, 500.0f);
    // Ten frames are a sixth of a second. Even at 500 px/s that is some 83 px without slowing, so
    // 50 leaves room for the deceleration.
    world.RunFrames(10);
    EXPECT_GT(Y(), atRelease + 50.0f) << "inertia carries the content on";
    EXPECT_LT(scroll->velocity().y, speed) << "decelerating";
    // Ten seconds later the speed must be exactly zero, not merely tiny, so the movement really
    // ends.
    world.RunFrames(600);
    EXPECT_EQ(scroll->velocity().y, 0.0f);
    scroll->StopMovement();

    const float before = Y();
    // The mouse is moved over the view first, since the wheel event carries only its delta.
    Input::Enqueue(InputEvent{K::MouseMove, 0, {400, 300}});
    Input::Enqueue(InputEvent{K::Wheel, 0, {0, -30}});
    world.RunFrames(1);
    EXPECT_NEAR(Y(), std::min(before + 30.0f, 700.0f + 1000.0f), 1e-3f) << "the wheel scrolls";
}

}  // namespace
}  // namespace platform
