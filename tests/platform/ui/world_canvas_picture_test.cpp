// Canvases drawn by a camera and raycast by the event system: a pointer hits a canvas exactly where its
// pixels are, whatever the turn and perspective.
#include <gtest/gtest.h>

#include "platform/ui/image.h"
#include "platform/ui/ui_raycaster.h"
#include "render_fixture.h"

namespace platform {
namespace {

class WorldCanvasPicture : public testing::RenderFixture {
protected:
    // Pixels whose raycast disagrees with the picture (red: a UI element is drawn there), among those whose
    // eight neighbours have their colour: edge pixels are half covered either way.
    int Mismatches(int& drawn) {
        // Built after the frame was drawn and before anything moves, so the raycaster and the
        // picture describe the same scene.
        UIRaycaster raycaster;
        raycaster.Build();
        const auto pixels = renderer->ReadPixels();
        const int w = renderer->width(), h = renderer->height();
        // There are four bytes to a pixel, red first. The row product is widened before the
        // multiplication so it is not computed in int.
        auto red = [&](int x, int y) { return pixels[(static_cast<std::size_t>(y) * w + x) * 4] > 128; };
        int wrong = 0;
        drawn = 0;
        // The outermost rows and columns are skipped because the test below reads all eight
        // neighbours.
        for (int y = 1; y + 1 < h; ++y) {
            for (int x = 1; x + 1 < w; ++x) {
                const bool in = red(x, y);
                // Every red pixel is counted here, edges included, so callers can compare the
                // count with the area they drew.
                drawn += in;
                bool interior = true;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) interior = interior && red(x + dx, y + dy) == in;
                // The ray goes through the middle of the pixel, the point its colour stands for.
                if (interior && raycaster.Raycast({x + 0.5f, y + 0.5f}).isValid() != in) ++wrong;
            }
        }
        return wrong;
    }
};

TEST_F(WorldCanvasPicture, PointersHitWhereAWorldSpaceCanvasIsDrawn) {
    auto* camera = Make("Camera")->AddComponent<Camera>();
    camera->SetFieldOfView(60.0f);
    camera->SetBackgroundColor({0, 0, 0, 1});
    camera->transform().SetPosition({0, 0, -10});
    // The canvases below get no camera of their own, so pointers reach them through the one tagged
    // as main.
    camera->sceneObject().SetTag("MainCamera");
    struct Case {
        const char* name;
        Vector3 at, turn;
    } cases[] = {
        {"facing the camera", {0, 0, 0}, {0, 0, 0}},
        {"turned and tilted, off centre", {0.8f, -0.5f, 2}, {25, 40, 15}},
        {"seen from behind", {-0.5f, 0.3f, 0}, {0, 160, 0}},
    };
    for (const Case& c : cases) {
        SceneObject* canvas = Make("Canvas", nullptr, true);
        canvas->AddComponent<Canvas>()->SetRenderMode(RenderMode::WorldSpace);
        auto* rt = static_cast<RectTransform*>(&canvas->transform());
        // 400 x 200 canvas units at a scale of 0.01 make a panel 4 x 2 world units in size.
        rt->SetSizeDelta({400, 200});
        rt->SetLocalScale({0.01f, 0.01f, 0.01f});
        rt->SetPosition(c.at);
        rt->SetEulerAngles(c.turn);
        Element("panel", canvas, {0, 0, 400, 200})->AddComponent<Image>()->SetColor({1, 0, 0, 1});
        Frame();
        int drawn = 0;
        EXPECT_EQ(Mismatches(drawn), 0) << c.name;
        // An empty picture would also show no mismatches, so enough red pixels must have been
        // drawn.
        EXPECT_GT(drawn, 300) << c.name << ": the canvas is on screen";
        // Removed before the next case, as a leftover panel would add its pixels and hits to the
        // next picture.
        Object::DestroyImmediate(canvas);
    }
}

TEST_F(WorldCanvasPicture, AScreenSpaceCameraCanvasCoversTheSamePixelsAsAnOverlay) {
    auto* camera = Make("Camera")->AddComponent<Camera>();
    camera->SetBackgroundColor({0, 0, 0, 1});
    // The camera is moved and turned on purpose: the canvas is placed relative to it, so the
    // elements must still land on the pixels their rects name.
    camera->transform().SetPosition({3, 1, -10});
    camera->transform().SetEulerAngles({10, -20, 0});
    SceneObject* canvas = Make("Canvas", nullptr, true);
    auto* c = canvas->AddComponent<Canvas>();
    c->SetRenderMode(RenderMode::ScreenSpaceCamera);
    c->SetWorldCamera(camera);
    c->SetPlaneDistance(5.0f);
    Element("a", canvas, {20, 30, 40, 20})->AddComponent<Image>()->SetColor({1, 0, 0, 1});
    Element("b", canvas, {100, 70, 30, 30})->AddComponent<Image>()->SetColor({1, 0, 0, 1});
    Frame();
    // Element a covers x 20..60 and y 30..50, and b covers x 100..130 and y 70..100. The third
    // point lies in the gap.
    EXPECT_EQ(Pixel(40, 40).r, 255) << "inside a";
    EXPECT_EQ(Pixel(115, 85).r, 255) << "inside b";
    EXPECT_EQ(Pixel(80, 60).r, 0) << "between them";
    int drawn = 0;
    EXPECT_EQ(Mismatches(drawn), 0);
    // The areas add up to 800 + 900 = 1700 pixels, with some slack for the edges.
    EXPECT_NEAR(drawn, 40 * 20 + 30 * 30, 40) << "the elements' own pixel sizes";
}

}  // namespace
}  // namespace platform
