// The event system driven by real input-queue touches: who gets which notification.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/rect_transform.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/canvas_screen.h"
#include "platform/ui/event_handlers.h"
#include "platform/ui/event_system.h"
#include "platform/ui/event_trigger.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_mask_2d.h"
#include "platform/ui/slider.h"

namespace platform {
namespace {

// Points at the running fixture's log without owning it, and is null outside a test. Recorders
// find their log through it because they are created by the engine without arguments.
std::vector<std::string>* g_Log = nullptr;

// Writes "object:event" for every notification it hears.
class Recorder : public Behaviour,
                 public IPointerEnterHandler,
                 public IPointerExitHandler,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler,
                 public IDropHandler {
public:
    void OnPointerEnter(const PointerEventData&) override { Note("enter"); }
    void OnPointerExit(const PointerEventData&) override { Note("exit"); }
    void OnPointerDown(const PointerEventData&) override { Note("down"); }
    void OnPointerUp(const PointerEventData&) override { Note("up"); }
    // The click count is part of the text, so a double click reads as click2 and differs from two
    // single ones.
    void OnPointerClick(const PointerEventData& e) override { Note("click" + std::to_string(e.clickCount)); }
    void OnBeginDrag(const PointerEventData&) override { Note("begin"); }
    void OnDrag(const PointerEventData&) override { Note("drag"); }
    void OnEndDrag(const PointerEventData&) override { Note("end"); }
    void OnDrop(const PointerEventData&) override { Note("drop"); }

private:
    // Notifications that arrive when no log is set are dropped.
    void Note(const std::string& what) {
        if (g_Log) g_Log->push_back(sceneObject().name() + ":" + what);
    }
};

using K = InputEvent::Kind;

// A graphic with a hole: its left half lets pointers through.
class Holed : public Image {
public:
    // The split is fixed at screen x 400, so it is the left half only for an element centred
    // there. A 100 wide box refuses 380 and accepts 420.
    bool IsRaycastLocationValid(const Vector2& p, const Camera*) const override { return p.x >= 400; }
};

// Builds the smallest working UI: a world on a virtual clock, an event system and one root canvas
// on an 800 x 600 screen. Tests add boxes, feed touches through Tap or Drag, and read back what
// the recorders heard through Log.
class EventSystemTest : public ::testing::Test {
protected:
    EventSystemTest() {
        g_Log = &log;
        world.SetClock(ClockMode::Virtual);
        CanvasScreen::SetSize(800, 600);
        SceneObject::CreateObject("EventSystem")->AddComponent<EventSystem>();
        canvas = SceneObject::CreateObject("Canvas", nullptr, true);
        canvas->AddComponent<Canvas>();
    }
    // The log is declared after the world and is therefore destroyed before it. Clearing the
    // pointer first keeps recorders that are notified during the world's teardown from writing
    // into a dead vector.
    ~EventSystemTest() override { g_Log = nullptr; }

    // A w x h element centred at (x, y) of the 800 x 600 screen.
    SceneObject* Box(const char* name, float x, float y, float w, float h, SceneObject* parent = nullptr,
                     bool record = true) {
        CanvasScreen::FitRootCanvases();  // screen positions below are relative to the fitted canvas
        SceneObject* o = SceneObject::CreateObject(name, &(parent ? parent : canvas)->transform(), true);
        auto* rt = static_cast<RectTransform*>(&o->transform());
        // Both anchors sit on the same corner, so the size delta is the full size and does not
        // depend on the parent's size.
        rt->SetAnchorMin({0, 0});
        rt->SetAnchorMax({0, 0});
        rt->SetSizeDelta({w, h});
        // Sets the position on the screen rather than relative to the parent, so nested boxes use
        // the same coordinates as the touches.
        rt->SetPosition({x, y, 0});
        o->AddComponent<Image>();
        if (record) o->AddComponent<Recorder>();
        return o;
    }
    // Press and release are queued together, with no frame between them, and must still arrive as
    // a full click.
    void Tap(Vector2 p) {
        Input::Enqueue({InputEvent::Pointer(K::PointerDown, 0, p), InputEvent::Pointer(K::PointerUp, 0, p)});
        world.RunFrames(2);
    }
    // Runs one frame per point, so each move is handled on its own, and releases at the last
    // point. The list must not be empty, because its first and last points are read unchecked.
    void Drag(std::vector<Vector2> points, int finger = 0) {
        Input::Enqueue(InputEvent::Pointer(K::PointerDown, finger, points[0]));
        world.RunFrames(1);
        for (std::size_t i = 1; i < points.size(); ++i) {
            Input::Enqueue(InputEvent::Pointer(K::PointerMove, finger, points[i]));
            world.RunFrames(1);
        }
        Input::Enqueue(InputEvent::Pointer(K::PointerUp, finger, points.back()));
        world.RunFrames(1);
    }
    // Joins the entries with spaces and empties the log, so each call returns only what happened
    // since the previous one.
    std::string Log() {
        std::string all;
        for (const auto& l : log) all += (all.empty() ? "" : " ") + l;
        log.clear();
        return all;
    }

    World world;
    std::vector<std::string> log;
    SceneObject* canvas = nullptr;
};

TEST_F(EventSystemTest, RaycastsPickTheTopMostTarget) {
    // The back spans x 300 to 500 and the front 350 to 450. At 400 both are hit, at 320 only the
    // back.
    SceneObject* back = Box("back", 400, 300, 200, 200);
    SceneObject* front = Box("front", 400, 300, 100, 100);
    struct Case {
        const char* name;
        std::function<void()> arrange;
        Vector2 at;
        const char* log;
    } cases[] = {
        {"the later sibling draws on top and alone gets the press",
         [] {},
         {400, 300},
         "front:enter front:down front:up front:click1 front:exit"},
        {"outside the front only the back",
         [] {},
         {320, 300},
         "back:enter back:down back:up back:click1 back:exit"},
        {"blocksRaycasts false lets the press through",
         [&] { front->AddComponent<CanvasGroup>()->SetBlocksRaycasts(false); },
         {400, 300},
         "back:enter back:down back:up back:click1 back:exit"},
        {"raycastTarget false too",
         [&] {
             // The cases build on one another, so each first undoes the change of the one before.
             // Otherwise the press would fall through for the old reason.
             front->GetComponent<CanvasGroup>()->SetBlocksRaycasts(true);
             front->GetComponent<Image>()->SetRaycastTarget(false);
         },
         {400, 300},
         "back:enter back:down back:up back:click1 back:exit"},
        {"an inactive object is not hit",
         [&] {
             front->GetComponent<Image>()->SetRaycastTarget(true);
             // The tap goes to 320, where only the back lies, so switching it off leaves nothing
             // to hit and the log stays empty.
             back->SetActive(false);
         },
         {320, 300},
         ""},
        {"a higher sorting order wins over the hierarchy",
         [&] {
             back->SetActive(true);
             SceneObject* top = SceneObject::CreateObject("TopCanvas", nullptr, true);
             top->AddComponent<Canvas>()->SetSortingOrder(5);
             Box("over", 400, 300, 50, 50, top);
             // Puts the first canvas last in the hierarchy, where it would win by order alone.
             // Only the sorting order of 5 can then explain the hit on the other one.
             canvas->transform().SetAsLastSibling();
         },
         {400, 300},
         "over:enter over:down over:up over:click1 over:exit"},
    };
    for (const Case& c : cases) {
        c.arrange();
        world.RunFrames(30);  // apart enough not to count as a double click
        Tap(c.at);
        EXPECT_EQ(Log(), c.log) << c.name;
    }
}

TEST_F(EventSystemTest, AGraphicRefusingThePointGivesItToWhatLiesBelow) {
    Box("back", 400, 300, 200, 200);
    SceneObject* front = Box("front", 400, 300, 100, 100);
    // The plain image has to go at once, since it would accept the whole rectangle and hide the
    // hole. The recorder stays on the object.
    Object::DestroyImmediate(front->GetComponent<Image>());
    front->AddComponent<Holed>();
    Tap({380, 300});
    EXPECT_EQ(Log(), "back:enter back:down back:up back:click1 back:exit");
    world.RunFrames(30);
    Tap({420, 300});
    EXPECT_EQ(Log(), "front:enter front:down front:up front:click1 front:exit");
}

TEST_F(EventSystemTest, MasksClipTheirChildren) {
    // Has no recorder, so a press that lands on the viewport's own image leaves no entry. It
    // covers y from 250 to 350.
    SceneObject* viewport = Box("viewport", 400, 300, 100, 100, nullptr, false);
    viewport->AddComponent<RectMask2D>();
    // Reaches from y 250 to 550, far above the viewport. A touch at 420 is inside the item but
    // clipped, while 340 lies inside both.
    Box("item", 400, 400, 100, 300, viewport);
    Tap({400, 420});  // inside the item, outside the viewport
    EXPECT_EQ(Log(), "");
    Tap({400, 340});
    EXPECT_EQ(Log(), "item:enter item:down item:up item:click1 item:exit");
}

// Each case lists the touch points and the exact order of notifications. Begin, drag and end go to
// the pressed object wherever the pointer is, while enter, exit and drop follow what lies under
// it. The drop comes after the up and before the end.
TEST_F(EventSystemTest, DragThresholdTurnsAPressIntoADragThatKeepsItsObject) {
    Box("a", 200, 300, 100, 100);
    Box("b", 600, 300, 100, 100);
    struct Case {
        const char* name;
        std::vector<Vector2> points;
        const char* log;
    } cases[] = {
        {"moving less than the threshold still clicks",
         {{200, 300}, {205, 300}},
         "a:enter a:down a:up a:click1 a:exit"},
        {"beyond the threshold: a drag and no click",
         {{200, 300}, {215, 300}, {230, 300}},
         "a:enter a:down a:begin a:drag a:drag a:up a:drop a:end a:exit"},
        {"leaving the object keeps the drag and drops on the other",
         {{200, 300}, {300, 300}, {600, 300}},
         "a:enter a:down a:exit a:begin a:drag b:enter a:drag a:up b:drop a:end b:exit"},
    };
    // A move of 5 still clicks and one of 15 drags. In the last case x 300 is over neither box,
    // since the first ends at 250, so the exit is reported before the drag begins.
    for (const Case& c : cases) {
        Drag(c.points);
        EXPECT_EQ(Log(), c.log) << c.name;
    }
}

TEST_F(EventSystemTest, ButtonsTogglesSlidersAndTriggersRespond) {
    SceneObject* b = Box("button", 100, 100, 80, 40, nullptr, false);
    int clicks = 0;
    b->AddComponent<Button>()->onClick().AddListener([&] { ++clicks; });
    // Spans x 300 to 500, which makes the slider's value easy to read off a touch position.
    SceneObject* area = Box("slider", 400, 100, 200, 20, nullptr, false);
    auto* slider = area->AddComponent<Slider>();
    SceneObject* handle = Box("handle", 400, 100, 10, 20, area, false);
    // The handle lies on top of the slider, so it must let pointers through for the press to reach
    // the area below.
    handle->GetComponent<Image>()->SetRaycastTarget(false);
    slider->SetHandleRect(static_cast<RectTransform*>(&handle->transform()));
    SceneObject* t = Box("trigger", 700, 100, 40, 40, nullptr, false);
    std::string heard;
    t->AddComponent<EventTrigger>()->AddListener(
        EventTriggerType::PointerClick, [&](PointerEventData e) { heard += std::to_string(e.pointerId); });

    Tap({100, 100});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(EventSystem::current()->currentSelectedGameObject(), b) << "the press selects the button";
    b->GetComponent<Button>()->SetInteractable(false);
    Tap({100, 100});
    EXPECT_EQ(clicks, 1) << "a button that cannot be used does not click";
    // The selection from the first tap must be gone too, not only the click.
    EXPECT_EQ(EventSystem::current()->currentSelectedGameObject(), nullptr);

    // The release point lies at (450 - 300) / 200 = 0.75 of the slider's width.
    Drag({{350, 100}, {450, 100}});
    EXPECT_NEAR(slider->value(), 0.75f, 1e-4f);
    Tap({700, 100});
    // The listener appends the pointer id, so a single "0" proves both the right finger and
    // exactly one click.
    EXPECT_EQ(heard, "0");
}

TEST_F(EventSystemTest, DisabledSystemForgetsThePressAndSeesPointersOverUI) {
    Box("a", 200, 300, 100, 100);
    // Keep this pointer: once the system is disabled, current() returns null and could not be used
    // to enable it again.
    EventSystem* es = EventSystem::current();
    Input::Enqueue(InputEvent::Pointer(K::PointerDown, 0, {200, 300}));
    world.RunFrames(1);
    EXPECT_TRUE(es->IsPointerOverGameObject(0));
    // Finger 3 has never touched the screen, so it is over nothing.
    EXPECT_FALSE(es->IsPointerOverGameObject(3));
    es->SetEnabled(false);
    EXPECT_EQ(EventSystem::current(), nullptr);
    world.RunFrames(1);
    es->SetEnabled(true);
    // The release arrives after the system is back on, but the press it belongs to was forgotten,
    // so it must not finish a click.
    Input::Enqueue(InputEvent::Pointer(K::PointerUp, 0, {200, 300}));
    world.RunFrames(2);
    EXPECT_EQ(Log(), "a:enter a:down") << "no up, no click for a press made before the switch-off";
    Tap({200, 300});
    // The second tap follows without the usual wait of 30 frames, so it counts as click2. The
    // first is still click1, which shows that the forgotten press does not count.
    Tap({200, 300});
    EXPECT_EQ(Log(), "a:enter a:down a:up a:click1 a:exit a:enter a:down a:up a:click2 a:exit");
}

}  // namespace
}  // namespace platform
