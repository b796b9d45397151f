// The battle map camera: clamped to the map at every zoom, pinch limits, drag ratio and the follow mode.
#include <gtest/gtest.h>

#include "map/input/battle_map_input_controller.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/render/display.h"

namespace platform {
namespace {

using K = InputEvent::Kind;

// Drives the battle map camera in a world with a virtual clock, one frame at a time. The fixture
// builds an orthographic camera, a controller over a 2000 by 1000 map and a target to follow.
// Tests either set size and position directly or queue pointer events, which take effect when the
// next frame runs, and then read the camera back. The last test uses a bare world in which the
// controller's object has no camera.
class BattleMap : public ::testing::Test {
protected:
    BattleMap() {
        world.SetClock(ClockMode::Virtual);
        Display::SetSize(1280, 720);
        SceneObject* o = SceneObject::CreateObject("BattleCamera");
        camera = o->AddComponent<Camera>();
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(200.0f);
        c = o->AddComponent<BattleMapInputController>();
        c->startV2 = {0, 1000};  // the map spans x 0..2000, y 0..1000
        c->areaSize = {2000, 1000};
        c->uiCanvasSize = {1280, 720};
        c->uiRectSize = {1280, 720};
        targetObject = SceneObject::CreateObject("Hero");
        c->target = Ref<Transform>(&targetObject->transform());
        // The bounds, canvas sizes and target are all assigned before the controller gets its
        // first frame.
        world.RunFrames(1);
    }
    Vector3 CameraAt() const { return camera->transform().position(); }
    World world;
    Camera* camera = nullptr;
    BattleMapInputController* c = nullptr;
    SceneObject* targetObject = nullptr;
};

TEST_F(BattleMap, TheCameraStaysInsideTheMapAtEveryZoom) {
    // The view reaches size units up and down and size * 1280 / 720 sideways. At size 100 that is
    // 177.8 sideways, so the camera's x stays within 177.8..1822.2 and its y within 100..900. At
    // size 600 the view is 2133 by 1200, wider and higher than the map, and only the centre is
    // left.
    struct Case {
        float size;
        Vector3 asked;
        Vector2 expected;
    } cases[] = {
        {100, {-500, -500, 0}, {100 * 1280.0f / 720.0f, 100}},
        {100, {5000, 5000, 0}, {2000 - 100 * 1280.0f / 720.0f, 900}},
        {200, {1000, 500, 0}, {1000, 500}},
        {400, {0, 0, 0}, {400 * 1280.0f / 720.0f, 400}},
        {600, {0, 0, 0}, {1000, 500}},  // the view is larger than the map: a zero-size area at its centre
    };
    for (const Case& k : cases) {
        // The size goes first because the limits for the position depend on it.
        c->SetCameraSize(k.size);
        c->SetCameraPos(k.asked);
        EXPECT_NEAR(CameraAt().x, k.expected.x, 0.01f) << k.size;
        EXPECT_NEAR(CameraAt().y, k.expected.y, 0.01f) << k.size;
        // The asked z is 0 in each case, yet the camera keeps its own depth.
        EXPECT_EQ(CameraAt().z, -10.0f);
        // The ratio is map units per pixel: the view is 2 * size units high on 720 pixels, so size
        // 200 gives 400 / 720 = 0.556.
        EXPECT_NEAR(c->dragRatio(), 2.0f * k.size * 720.0f / (720.0f * 720.0f), 1e-5f)
            << "follows every size";
    }
}

TEST_F(BattleMap, FollowsTheTargetUntilFreeInputThenPinchesWithinLimits) {
    targetObject->transform().SetPosition({700, 300, 5});
    world.RunFrames(1);
    EXPECT_NEAR(CameraAt().x, 700, 1e-3f);
    EXPECT_NEAR(CameraAt().y, 300, 1e-3f);

    c->SetIsInput(true);
    EXPECT_FLOAT_EQ(camera->orthographicSize(), 200.0f) << "restores the last free-input size";
    // Both fingers land 200 px apart, and this frame only sets the distance that later moves are
    // measured from.
    Input::Enqueue({InputEvent::Pointer(K::PointerDown, 0, {500, 300}),
                    InputEvent::Pointer(K::PointerDown, 1, {700, 300})});
    world.RunFrames(1);
    // The distance goes from 200 to 201 px, which takes the size from 200 down to 100.
    Input::Enqueue(InputEvent::Pointer(K::PointerMove, 1, {701, 300}));
    world.RunFrames(1);
    EXPECT_FLOAT_EQ(camera->orthographicSize(), 100.0f) << "fingers apart by 1 px zoom in by 100, clamped";
    // The distance goes from 201 to 190 px. At 100 per pixel the size would reach 100 + 1100 =
    // 1200, so the upper limit of 400 decides.
    Input::Enqueue(InputEvent::Pointer(K::PointerMove, 1, {690, 300}));
    world.RunFrames(1);
    EXPECT_FLOAT_EQ(camera->orthographicSize(), 400.0f) << "together by 11 px zoom out, clamped";
    // Both fingers are lifted and the frames run out before the drag starts, so the pinch cannot
    // leak into it.
    Input::Enqueue(
        {InputEvent::Pointer(K::PointerUp, 0, {500, 300}), InputEvent::Pointer(K::PointerUp, 1, {690, 300})});
    world.RunFrames(2);

    c->SetCameraSize(200);
    c->SetCameraPos({1000, 500, 0});
    Input::Enqueue(InputEvent::Pointer(K::PointerDown, 0, {600, 300}));
    world.RunFrames(1);
    // The finger moves by (-10, +10) px and the camera goes the opposite way, so the map stays
    // under the finger. With r = 0.556 the camera ends near (1005.56, 494.44).
    Input::Enqueue(InputEvent::Pointer(K::PointerMove, 0, {590, 310}));
    world.RunFrames(1);
    const float r = c->dragRatio();
    EXPECT_NEAR(CameraAt().x, 1000 + 10 * r, 1e-3f) << "the finger drags the map";
    EXPECT_NEAR(CameraAt().y, 500 - 10 * r, 1e-3f);

    // No frame runs between this call and the checks, so leaving free input has to reset the size
    // and return to the target at once.
    c->SetIsInput(false);
    EXPECT_FLOAT_EQ(camera->orthographicSize(), c->cameraSizeDefault);
    EXPECT_NEAR(CameraAt().x, 700, 1e-3f) << "back on the target";
}

TEST(BattleMapWithoutCamera, LogsAndStaysInert) {
    World world;
    auto* c = SceneObject::CreateObject("NoCamera")->AddComponent<BattleMapInputController>();
    world.RunFrames(2);
    // With no camera to act on, the call must pass without effect, and the drag ratio keeps its
    // value of 1.
    c->SetCameraSize(150);
    EXPECT_EQ(c->dragRatio(), 1.0f);
}

}  // namespace
}  // namespace platform
