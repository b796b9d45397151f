// A world-space canvas drawn by the renderer and raycast by the event system: a pointer hits the canvas
// exactly where its pixels are, whatever the turn and perspective.
#include <gtest/gtest.h>

#include "platform/ui/image.h"
#include "platform/ui/ui_raycaster.h"
#include "render_fixture.h"

namespace platform {
namespace {

class WorldCanvasPicture : public testing::RenderFixture {};

TEST_F(WorldCanvasPicture, PointersHitWhereTheCanvasIsDrawn) {
    auto* camera = Make("Camera")->AddComponent<Camera>();
    camera->SetFieldOfView(60.0f);
    camera->SetBackgroundColor({0, 0, 0, 1});
    camera->transform().SetPosition({0, 0, -10});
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
        rt->SetSizeDelta({400, 200});
        rt->SetLocalScale({0.01f, 0.01f, 0.01f});
        rt->SetPosition(c.at);
        rt->SetEulerAngles(c.turn);
        SceneObject* panel = Element("panel", canvas, {0, 0, 400, 200});
        panel->AddComponent<Image>()->SetColor({1, 0, 0, 1});
        Frame();

        UIRaycaster raycaster;
        raycaster.Build();
        const auto pixels = renderer->ReadPixels();
        const int w = renderer->width(), h = renderer->height();
        auto red = [&](int x, int y) { return pixels[(static_cast<std::size_t>(y) * w + x) * 4] > 128; };
        int drawn = 0, wrong = 0;
        for (int y = 1; y + 1 < h; ++y) {
            for (int x = 1; x + 1 < w; ++x) {
                const bool in = red(x, y);
                drawn += in;
                // Edge pixels are half covered either way; compare where all eight neighbours agree.
                bool interior = true;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) interior = interior && red(x + dx, y + dy) == in;
                if (!interior) continue;
                const bool hit = raycaster.Raycast({x + 0.5f, y + 0.5f}).isValid();
                if (hit != in) ++wrong;
            }
        }
        EXPECT_GT(drawn, 300) << c.name << ": the canvas is on screen";
        EXPECT_EQ(wrong, 0) << c.name;
        Object::DestroyImmediate(canvas);
    }
}

}  // namespace
}  // namespace platform
