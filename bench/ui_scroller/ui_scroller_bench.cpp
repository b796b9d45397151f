// A fling through a recycling scroller over 100,000 items against the same over 100: the cost follows the
// lines that come into view, not the data.
#include <benchmark/benchmark.h>

#include "platform/core/rect_transform.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_screen.h"
#include "platform/ui/scroll_rect.h"
#include "ui/scroller/ui_scroller_view.h"
#include "ui/ui_module.h"

using namespace platform;

namespace {

struct List {
    bool registered = (RegisterUiModule(), true);
    World world;
    UIScrollerView* view = nullptr;
    explicit List(int count) {
        CanvasScreen::SetSize(800, 600);
        SceneObject* canvas = SceneObject::CreateObject("Canvas", nullptr, true);
        canvas->AddComponent<Canvas>();
        SceneObject* prefab = SceneObject::CreateTemplate("Cell", true);
        SceneObject* o = SceneObject::CreateObject("List", &canvas->transform(), true);
        o->SetActive(false);
        static_cast<RectTransform*>(&o->transform())->SetSizeDelta({400, 500});
        o->AddComponent<ScrollRect>();
        view = o->AddComponent<UIScrollerView>();
        view->cellPrefab = Ref<SceneObject>(prefab);
        view->cellSize = {100, 50};
        o->SetActive(true);
        view->ReloadData(count);
    }
};

// Steps of a fling (37 px each) through the first 4,000 px of the list, over and over.
void Fling(benchmark::State& state, int count) {
    List list(count);
    float position = 0;
    for (auto _ : state) {
        position = position > 4000 ? 0 : position + 37;
        list.view->SetScrollPositionImmediately(position);
        benchmark::DoNotOptimize(list.view->StartDataIndex());
    }
}

void BM_ScrollerFling100k(benchmark::State& state) {
    Fling(state, 100000);
}
BENCHMARK(BM_ScrollerFling100k);

void BM_ScrollerFling100k_Baseline(benchmark::State& state) {
    Fling(state, 100);
}
BENCHMARK(BM_ScrollerFling100k_Baseline);

}  // namespace

BENCHMARK_MAIN();
