// Update dispatch of the frame loop over 1k, 10k or 100k behaviours against a bare loop of virtual calls
// over the same behaviours.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"

using namespace platform;

namespace {

class Ticker : public Behaviour {
public:
    int count = 0;
    void Update() override { ++count; }
};

struct Scene {
    World world;
    std::vector<Behaviour*> behaviours;
    explicit Scene(int count) {
        world.SetClock(ClockMode::Virtual);
        behaviours.reserve(static_cast<std::size_t>(count));
        // Objects with a hundred behaviours each, like a busy scene.
        for (int o = 0; o < count / 100; ++o) {
            SceneObject* so = SceneObject::CreateObject("o" + std::to_string(o));
            for (int b = 0; b < 100; ++b) behaviours.push_back(so->AddComponent<Ticker>());
        }
        world.RunFrames(2);  // started, and dropped from the dispatches they do not override
    }
};

void BM_UpdateDispatch(benchmark::State& state) {
    Scene s(static_cast<int>(state.range(0)));
    for (auto _ : state) s.world.Step();
    state.SetItemsProcessed(state.iterations() * state.range(0));
    benchmark::DoNotOptimize(static_cast<Ticker*>(s.behaviours.back())->count);
}
BENCHMARK(BM_UpdateDispatch)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_UpdateDispatch_Baseline(benchmark::State& state) {
    Scene s(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        for (Behaviour* b : s.behaviours) b->Update();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    benchmark::DoNotOptimize(static_cast<Ticker*>(s.behaviours.back())->count);
}
BENCHMARK(BM_UpdateDispatch_Baseline)->Arg(1000)->Arg(10000)->Arg(100000);

}  // namespace

BENCHMARK_MAIN();
