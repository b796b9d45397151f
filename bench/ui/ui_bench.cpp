// One pointer's raycast through the UI event system's candidates over 5,000 graphics, against a bare loop
// testing the same screen rectangles; and the per-frame build of those candidates.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/core/rect_transform.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/math/rect.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_screen.h"
#include "platform/ui/image.h"
#include "platform/ui/ui_raycaster.h"

using namespace platform;

namespace {

constexpr int kGraphics = 5000;

struct Ui5k {
    World world;
    std::vector<Rect> rects;
    UIRaycaster raycaster;
    Ui5k() {
        CanvasScreen::SetSize(1920, 1080);
        SceneObject* canvas = SceneObject::CreateObject("Canvas", nullptr, true);
        canvas->AddComponent<Canvas>();
        CanvasScreen::FitRootCanvases();
        // Fifty windows of a hundred small images each, spread over the screen.
        for (int w = 0; w < kGraphics / 100; ++w) {
            SceneObject* window = SceneObject::CreateObject("w", &canvas->transform(), true);
            for (int i = 0; i < 100; ++i) {
                SceneObject* o = SceneObject::CreateObject("i", &window->transform(), true);
                auto* rt = static_cast<RectTransform*>(&o->transform());
                rt->SetSizeDelta({40, 30});
                rt->SetPosition({static_cast<float>((w * 37 + i * 19) % 1900),
                                 static_cast<float>((w * 53 + i * 11) % 1060), 0});
                o->AddComponent<Image>();
                rects.push_back(UIRaycaster::ScreenRect(*rt));
            }
        }
        raycaster.Build();
    }
};

Ui5k& Scene() {
    static Ui5k scene;
    return scene;
}

void BM_Raycast5000(benchmark::State& state) {
    Ui5k& s = Scene();
    float x = 0;
    for (auto _ : state) {
        x = x > 1900 ? 0 : x + 7.3f;
        benchmark::DoNotOptimize(s.raycaster.Raycast({x, 540}));
    }
}
BENCHMARK(BM_Raycast5000);

void BM_Raycast5000_Baseline(benchmark::State& state) {
    Ui5k& s = Scene();
    float x = 0;
    for (auto _ : state) {
        x = x > 1900 ? 0 : x + 7.3f;
        int top = -1;
        const Vector2 p{x, 540};
        for (int i = 0; i < static_cast<int>(s.rects.size()); ++i) {
            const Rect& r = s.rects[static_cast<std::size_t>(i)];
            if (p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height) top = i;
        }
        benchmark::DoNotOptimize(top);
    }
}
BENCHMARK(BM_Raycast5000_Baseline);

void BM_RaycastBuild5000(benchmark::State& state) {
    Ui5k& s = Scene();
    for (auto _ : state) {
        s.raycaster.Build();
        benchmark::DoNotOptimize(s.raycaster.candidateCount());
    }
}
BENCHMARK(BM_RaycastBuild5000);

}  // namespace

BENCHMARK_MAIN();
