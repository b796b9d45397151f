// Canvases drawn by cameras: pointers reach world-space canvases through their event camera, in the order
// the cameras draw, under the overlays.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "platform/core/rect_transform.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/render/display.h"
#include "platform/render/render_module.h"
#include "platform/scene_io/scene_file.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_screen.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/ui_module.h"
#include "platform/ui/ui_raycaster.h"

namespace platform {
namespace {

class WorldCanvas : public ::testing::Test {
protected:
    WorldCanvas() {
        world.SetClock(ClockMode::Virtual);
        // The display and the canvas screen get the same size, so a camera's projected points and
        // pointer positions share one coordinate system.
        Display::SetSize(800, 600);
        CanvasScreen::SetSize(800, 600);
        mainCamera = MakeCamera("Main", 0.0f);
        mainCamera->sceneObject().SetTag("MainCamera");
    }
    // All cameras start at the same place with the same view, so only depth, and whatever a test
    // changes, tells them apart. With 60 degrees of view over 600 pixels, one unit at a distance
    // of 10 covers 300 / (10 * tan 30) = 51.96 pixels.
    Camera* MakeCamera(const char* name, float depth) {
        auto* c = SceneObject::CreateObject(name)->AddComponent<Camera>();
        c->SetFieldOfView(60.0f);
        c->SetDepth(depth);
        c->transform().SetPosition({0, 0, -10});
        return c;
    }
    // A world-space canvas 4 x 2 units at `at`, facing the cameras, filled by one image named `name`. Seen
    // from 10 units it spans about x 296..504, y 248..352 of the 800 x 600 screen.
    Canvas* Panel(const std::string& name, const Vector3& at, Camera* eventCamera = nullptr) {
        SceneObject* o = SceneObject::CreateObject(name + "Canvas", nullptr, true);
        auto* canvas = o->AddComponent<Canvas>();
        canvas->SetRenderMode(RenderMode::WorldSpace);
        // Null is allowed: pointers then go through the camera tagged MainCamera.
        canvas->SetWorldCamera(eventCamera);
        auto* rt = static_cast<RectTransform*>(&o->transform());
        rt->SetSizeDelta({400, 200});
        rt->SetLocalScale({0.01f, 0.01f, 0.01f});
        rt->SetPosition(at);
        SceneObject* child = SceneObject::CreateObject(name, &o->transform(), true);
        auto* c = static_cast<RectTransform*>(&child->transform());
        // The image is stretched over the whole canvas with no margin, so hitting the panel and
        // hitting its image are the same thing.
        c->SetAnchorMin({0, 0});
        c->SetAnchorMax({1, 1});
        c->SetSizeDelta({0, 0});
        child->AddComponent<Image>();
        return canvas;
    }
    // Names the topmost object under a point, or returns an empty string if there is none. The
    // raycaster is rebuilt on each call, so changes to cameras, layers or sorting made just before
    // are taken into account.
    std::string Hit(Vector2 p) {
        UIRaycaster r;
        r.Build();
        const RaycastResult hit = r.Raycast(p);
        std::vector<RaycastResult> all;
        r.RaycastAll(p, all);
        const std::string top = hit.isValid() ? hit.gameObject->name() : "";
        const std::string first = all.empty() ? "" : all.front().gameObject->name();
        EXPECT_EQ(top, first) << "Raycast and RaycastAll agree on the top";
        return top;
    }

    World world;
    Camera* mainCamera = nullptr;
};

TEST_F(WorldCanvas, PointersReachItThroughItsEventCamera) {
    // The rows share one world and build on each other: panels stay, and a row with an empty
    // arrange probes what earlier rows set up. Their order must be kept.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        Vector2 at;
        const char* top;
    } cases[] = {
        {"the main camera when none is given",
         [&] {
             Panel("panel", {0, 0, 0});
         },
         {400, 300},
         "panel"},
        {"inside its projected edge", [] {}, {495, 345}, "panel"},
        {"beyond its projected edge", [] {}, {515, 300}, ""},
        {"turned a quarter of a circle about z: the corner of its box is not on it",
         [&] {
             // Three units up puts the centre at 300 + 156 = 456. The probed point is 100 right of
             // and 94 above it, about 137 pixels along the turned long side, whose half length is
             // only 104.
             Panel("turned", {0, 3, 0})->transform().SetEulerAngles({0, 0, 45});
         },
         {500, 550},
         ""},
        {"turned: its centre is", [] {}, {400, 456}, "turned"},
        {"a canvas behind the camera is not hit",
         [&] {
             // The cameras stand at z -10 and look towards positive z, so this panel is behind
             // them and the first panel still answers.
             Panel("behind", {0, 0, -20});
         },
         {400, 300},
         "panel"},
        {"a camera that does not draw its layer gives no hits",
         [&] {
             // Six units to the right is 312 pixels, so the panel is centred near x 712 and the
             // probe at 710 would hit it if the camera drew it.
             Canvas* hidden = Panel("hidden", {6, 0, 0});
             // The canvas and the image's object are both moved to the layer that the camera is
             // then told to skip.
             hidden->sceneObject().SetLayer(5);
             hidden->transform().GetChild(0)->sceneObject().SetLayer(5);
             mainCamera->SetCullingMask(~(1 << 5));
         },
         {710, 300},
         ""},
    };
    for (const Case& c : cases) {
        c.arrange();
        EXPECT_EQ(Hit(c.at), c.top) << c.name;
    }
}

TEST_F(WorldCanvas, DrawOrderFollowsTheCamerasAndPutsOverlaysOnTop) {
    Camera* later = MakeCamera("Later", 1.0f);
    // Both panels fill the same rectangle at the same distance, so only camera depth and sorting
    // order can decide between them.
    Panel("first", {0, 0, 0})->SetSortingOrder(50);
    Canvas* second = Panel("second", {0, 0, 0}, later);
    EXPECT_EQ(Hit({400, 300}), "second") << "the camera drawing later wins over a higher sorting order";
    later->SetDepth(-1.0f);
    EXPECT_EQ(Hit({400, 300}), "first") << "and loses once it draws first";
    second->SetSortingOrder(60);
    // Both cameras now have depth 0, which leaves 60 against 50.
    later->SetDepth(0.0f);
    EXPECT_EQ(Hit({400, 300}), "second") << "one depth: the sorting order decides";

    SceneObject* overlay = SceneObject::CreateObject("Overlay", nullptr, true);
    // This canvas keeps its default render mode, and even a sorting order of -100 does not put it
    // below the camera canvases.
    overlay->AddComponent<Canvas>()->SetSortingOrder(-100);
    SceneObject* box = SceneObject::CreateObject("overlayBox", &overlay->transform(), true);
    // The box is centred and covers x 375..425, so the probe at 480 misses it but is still on the
    // panels, which reach to about 504.
    static_cast<RectTransform*>(&box->transform())->SetSizeDelta({50, 50});
    box->AddComponent<Image>();
    EXPECT_EQ(Hit({400, 300}), "overlayBox") << "overlays draw after every camera";
    EXPECT_EQ(Hit({480, 300}), "second");
}

TEST_F(WorldCanvas, ATapClicksAButtonOnAWorldCanvasAndAutomationSeesItsScreenRect) {
    SceneObject::CreateObject("EventSystem")->AddComponent<EventSystem>();
    Panel("sign", {0, 0, 0});
    SceneObject* sign = SceneObject::Find("signCanvas/sign");
    ASSERT_NE(sign, nullptr);
    int clicks = 0;
    // The button shares the object with the image, so a hit on the image becomes a click on the
    // button.
    sign->AddComponent<Button>()->onClick().AddListener([&] { ++clicks; });
    using K = InputEvent::Kind;
    // Press and release are queued together at one point on the panel, slightly off its centre.
    Input::Enqueue({InputEvent::Pointer(K::PointerDown, 0, {420, 310}),
                    InputEvent::Pointer(K::PointerUp, 0, {420, 310})});
    world.RunFrames(2);
    EXPECT_EQ(clicks, 1);

    // Gives the element's rectangle in screen pixels as seen through its camera: 4 units * 51.96 =
    // 207.85 wide.
    const Rect r = UIRaycaster::ScreenRect(*static_cast<RectTransform*>(&sign->transform()));
    EXPECT_NEAR(r.center().x, 400.0f, 0.5f);
    EXPECT_NEAR(r.center().y, 300.0f, 0.5f);
    EXPECT_NEAR(r.width, 400 * 300 / (10 * std::tan(3.14159265f / 6) * 100), 0.5f) << "4 units at 10 units";

    Panel("bar", {0, -3, 0});  // centred on screen y 300 - 3 * 51.96
    SceneObject* bar = SceneObject::Find("barCanvas/bar");
    auto* slider = bar->AddComponent<Slider>();
    SceneObject* handle = SceneObject::CreateObject("handle", &bar->transform(), true);
    // The handle is a child of the bar, so the pointer's place along the bar's full width becomes
    // the value.
    slider->SetHandleRect(static_cast<RectTransform*>(&handle->transform()));
    world.RunFrames(30);
    // The bar runs from about x 296 to 504; a quarter of its width right of the centre is three
    // quarters from its left end.
    const float x = 400 + 0.25f * 207.85f;  // three quarters along the bar's 4 units
    Input::Enqueue(
        {InputEvent::Pointer(K::PointerDown, 0, {x, 144}), InputEvent::Pointer(K::PointerUp, 0, {x, 144})});
    world.RunFrames(2);
    EXPECT_NEAR(slider->value(), 0.75f, 0.01f) << "the pointer is followed on the canvas plane";
}

TEST_F(WorldCanvas, ASceneFileNamesTheEventCamera) {
    // The scene text names its components by type, so Camera, Canvas and Image must be registered
    // before it is instantiated.
    RegisterPlatformRenderModule();
    RegisterPlatformUiModule();
    mainCamera->SetEnabled(false);  // only the file's camera can see the canvas
    // The canvas refers to its camera by the object's path and the component's type, and the
    // render mode is given by name.
    SceneFile::Parse(R"({"format": "gs-scene", "version": 1, "objects": [{"name": "World", "children": [
        {"name": "Far", "transform": {"localPosition": [0, 0, -20]}, "components": [{"type": "Camera"}]},
        {"name": "Sign", "rectTransform": {"sizeDelta": [400, 200], "localScale": [0.01, 0.01, 0.01]},
         "components": [
           {"type": "Canvas", "fields": {"renderMode": "WorldSpace",
                                         "worldCamera": {"$ref": "World/Far", "component": "Camera"}}},
           {"type": "Image"}]}]}]})")
        .Instantiate();
    EXPECT_EQ(Hit({445, 300}), "Sign") << "seen from 20 units it spans about x 348..452";
    // Through a camera at 10 units the panel would reach to 504 and this point would hit. The miss
    // shows that the camera named in the file, at 20 units, is the one used.
    EXPECT_EQ(Hit({480, 300}), "");
}

}  // namespace
}  // namespace platform
