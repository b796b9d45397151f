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
#include "platform/ui/layout_group.h"
#include "platform/ui/ui_raycaster.h"

using namespace platform;

namespace {

constexpr int kGraphics = 5000;

// The world member comes first, so it exists before the constructor body creates objects and is
// destroyed after the rects and the raycaster.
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
                // The modulos keep x in 0..1899 and y in 0..1059 and give the same layout on each
                // run: window 1, image 2 lands at (37 + 38, 53 + 22) = (75, 75).
                rt->SetPosition({static_cast<float>((w * 37 + i * 19) % 1900),
                                 static_cast<float>((w * 53 + i * 11) % 1060), 0});
                o->AddComponent<Image>();
                // Taken after size and position are set, and pushed in creation order, which the
                // baseline relies on to pick the topmost hit.
                rects.push_back(UIRaycaster::ScreenRect(*rt));
            }
        }
        // Has to follow the loops, since the raycast benchmark never builds the candidates itself.
        raycaster.Build();
    }
};

// Built on first use and then shared by the benchmarks. They call this before their timed loops,
// so the setup is not measured.
Ui5k& Scene() {
    static Ui5k scene;
    return scene;
}

void BM_Raycast5000(benchmark::State& state) {
    Ui5k& s = Scene();
    float x = 0;
    for (auto _ : state) {
        // Sweeps the pointer along y = 540 in 7.3 px steps and restarts at 0 once it has passed
        // 1900, so successive raycasts test different spots.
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
            // A later rectangle overwrites an earlier hit, so the last one created wins and the
            // loop cannot stop early: each pass tests all 5,000.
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

struct Grid1000 {
    World world;
    SceneObject* grid = nullptr;
    std::vector<RectTransform*> cells;
    Grid1000() {
        grid = SceneObject::CreateObject("Grid", nullptr, true);
        // Ten columns fit this width: 10 cells of 90 plus 9 gaps of 10 make 990 of 1000. The
        // baseline hard-codes the same ten columns.
        static_cast<RectTransform*>(&grid->transform())->SetSizeDelta({1000, 100});
        auto* g = grid->AddComponent<GridLayoutGroup>();
        g->SetCellSize({90, 40});
        g->SetSpacing({10, 10});
        grid->AddComponent<ContentSizeFitter>()->SetVerticalFit(ContentSizeFitter::FitMode::PreferredSize);
        for (int i = 0; i < 1000; ++i)
            cells.push_back(static_cast<RectTransform*>(
                &SceneObject::CreateObject("c", &grid->transform(), true)->transform()));
    }
};

Grid1000& GridScene() {
    static Grid1000 scene;
    return scene;
}

void BM_GridRebuild1000(benchmark::State& state) {
    Grid1000& s = GridScene();
    for (auto _ : state)
        LayoutRebuilder::ForceRebuildLayoutImmediate(static_cast<RectTransform*>(&s.grid->transform()));
}
BENCHMARK(BM_GridRebuild1000);

// The same placements written directly, without measuring or walking the tree.
void BM_GridRebuild1000_Baseline(benchmark::State& state) {
    Grid1000& s = GridScene();
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            RectTransform* c = s.cells[static_cast<std::size_t>(i)];
            c->SetAnchorMin({0, 1});
            c->SetAnchorMax({0, 1});
            c->SetSizeDelta({90, 40});
            // Steps of 100 and 50 are cell plus spacing; 45 and 20 are half a cell. Cell 23 is
            // column 3, row 2, so it goes to (345, -120).
            c->SetAnchoredPosition({(i % 10) * 100.0f + 45.0f, -(i / 10) * 50.0f - 20.0f});
        }
    }
}
BENCHMARK(BM_GridRebuild1000_Baseline);

}  // namespace

BENCHMARK_MAIN();
