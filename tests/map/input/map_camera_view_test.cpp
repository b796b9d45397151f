// The map camera's view: only the skeletons the camera sees stay active, as the camera moves; the view
// corners.
#include <gtest/gtest.h>

#include "map/input/map_camera_view.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/display.h"
#include "platform/render/mesh_renderer.h"
#include "platform/skeleton/skeleton_renderer.h"

namespace platform {
namespace {

// Checks which skeleton units stay active as an orthographic camera moves over them, and where the
// view's corners lie for a perspective camera. The fixture makes a tagged camera and a root
// object, and tests hang units under that root before adding the view component to it. The order
// matters, because the view collects its skeletons when it is enabled and not on each frame. After
// that, each run frame compares the collected meshes with the camera's view and switches their
// objects on or off.
class MapView : public ::testing::Test {
protected:
    MapView() {
        world.SetClock(ClockMode::Virtual);
        Display::SetSize(1280, 720);
        SceneObject* c = SceneObject::CreateObject("MapCamera");
        // The view is never given a camera by these tests; it has to find this one as the main
        // camera.
        c->SetTag("MainCamera");
        camera = c->AddComponent<Camera>();
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(5.0f);  // the view spans x -8.89..8.89, y -5..5 around the camera
        camera->transform().SetPosition({0, 0, -10});
        root = SceneObject::CreateObject("Units");
    }
    // A unit whose skeleton mesh is a unit square around its position.
    SceneObject* Unit(const char* name, const Vector3& at) {
        SceneObject* o = SceneObject::CreateObject(name);
        // The view component sits on root and collects skeletons there and below, so a unit has to
        // be parented under root to be managed.
        o->transform().SetParent(&root->transform(), false);
        o->transform().SetPosition(at);
        auto* skeleton = o->AddComponent<SkeletonRenderer>();
        skeleton->meshRenderer()->editableMesh().SetVertices(
            {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}});
        return o;
    }
    World world;
    Camera* camera = nullptr;
    SceneObject* root = nullptr;
};

TEST_F(MapView, OnlyTheUnitsInsideTheViewStayActiveAsTheCameraMoves) {
    // A unit reaches 0.5 to each side, and its mesh decides, not its centre. With the edge at
    // 8.89, the unit at 9.2 starts at 8.7 and is seen, while the one at 9.5 starts at 9.0 and is
    // not. After the move the view begins at 20 - 8.89 = 11.11, so the unit at 11.0, which ends at
    // 11.5, comes into view.
    struct Case {
        const char* name;
        Vector3 at;
        bool seenAtOrigin;
        bool seenAtTwenty;  // camera moved to x = 20
    };
    const Case cases[] = {
        {"centre", {0, 0, 0}, true, false},
        {"straddling the right edge", {9.2f, 0, 0}, true, false},
        {"just past the right edge", {9.5f, 0, 0}, false, false},
        {"right, seen after the move", {20, 0, 0}, false, true},
        {"above the view", {0, 5.6f, 0}, false, false},
        {"beyond the far plane", {0, 0, 2000}, false, false},
        {"behind the camera", {0, 0, -20}, false, false},
        {"straddling the left edge after the move", {11.0f, 0, 0}, false, true},
    };
    std::vector<SceneObject*> units;
    for (const Case& c : cases) units.push_back(Unit(c.name, c.at));
    // The view is added after all units exist, since it collects them on being enabled.
    auto* view = root->AddComponent<MapCameraView>();
    EXPECT_EQ(view->camera(), camera) << "the main camera when none is set";
    ASSERT_EQ(view->renderers().size(), std::size(cases));

    world.RunFrames(1);
    for (size_t i = 0; i < units.size(); ++i)
        EXPECT_EQ(units[i]->activeSelf(), cases[i].seenAtOrigin) << cases[i].name;

    // The unit at x = 20 was switched off by the first frame and must come back now, so the view
    // has to keep hold of the units it has made inactive.
    camera->transform().SetPosition({20, 0, -10});
    world.RunFrames(1);
    for (size_t i = 0; i < units.size(); ++i)
        EXPECT_EQ(units[i]->activeSelf(), cases[i].seenAtTwenty) << cases[i].name;
}

TEST_F(MapView, CollectsActiveSkeletonsWhenEnabledAndNeverSwitchesItselfOff) {
    SceneObject* hidden = Unit("hidden", {0, 0, 0});
    hidden->SetActive(false);
    Unit("seen", {0, 0, 0});
    // This skeleton is on the same object as the view. Switching that object off for being out of
    // sight would stop the view and hide every unit below it.
    auto* own = root->AddComponent<SkeletonRenderer>();
    own->meshRenderer()->editableMesh().SetVertices({{100, 100, 0}});  // far outside the view
    auto* view = root->AddComponent<MapCameraView>();
    EXPECT_EQ(view->renderers().size(), 2u) << "the inactive one is left out";
    world.RunFrames(1);
    EXPECT_TRUE(root->activeSelf()) << "its own object stays on";
    EXPECT_FALSE(hidden->activeSelf()) << "not collected, not touched";

    // Activating a unit does not add it to the view by itself; turning the component off and on
    // collects again. The three are then the hidden unit, the seen one and root's own skeleton.
    view->SetEnabled(false);
    hidden->SetActive(true);
    view->SetEnabled(true);
    EXPECT_EQ(view->renderers().size(), 3u) << "collected again on enable";
}

TEST_F(MapView, CornersFollowTheFieldOfViewAtTheGivenDistance) {
    camera->SetOrthographic(false);
    camera->SetFieldOfView(90.0f);
    camera->transform().SetPosition({1, 2, -10});
    auto* view = root->AddComponent<MapCameraView>();
    const auto corners = view->GetCorners(10.0f);
    // With a 90 degree vertical field of view, half the height at distance 10 is 10 * tan(45) =
    // 10, and half the width is 10 * 16 / 9 = 17.78. Around the camera at (1, 2) that gives y from
    // -8 to 12 and x from -16.78 to 18.78, and z is -10 + 10 = 0.
    const float w = 10.0f * 1280.0f / 720.0f;
    const Vector3 expected[] = {{1 - w, 12, 0}, {1 + w, 12, 0}, {1 - w, -8, 0}, {1 + w, -8, 0}};
    const char* names[] = {"top-left", "top-right", "bottom-left", "bottom-right"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(corners[i].x, expected[i].x, 1e-3f) << names[i];
        EXPECT_NEAR(corners[i].y, expected[i].y, 1e-3f) << names[i];
        EXPECT_NEAR(corners[i].z, expected[i].z, 1e-3f) << names[i];
    }
}

}  // namespace
}  // namespace platform
