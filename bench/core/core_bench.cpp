// Update dispatch of the frame loop against a bare loop of virtual calls over the same behaviours.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"

using namespace platform;

namespace {

constexpr int kBehaviours = 10000;

class Ticker : public Behaviour {
public:
    int count = 0;
    void Update() override { ++count; }
};

struct Scene10k {
    World world;
    std::vector<Behaviour*> behaviours;
    Scene10k() {
        world.SetClock(ClockMode::Virtual);
        behaviours.reserve(kBehaviours);
        // A hundred objects with a hundred behaviours each, like a busy scene.
        for (int o = 0; o < kBehaviours / 100; ++o) {
            SceneObject* so = SceneObject::CreateObject("o" + std::to_string(o));
            for (int b = 0; b < 100; ++b) behaviours.push_back(so->AddComponent<Ticker>());
        }
        world.RunFrames(2);  // started, and dropped from the dispatches they do not override
    }
};

void BM_UpdateDispatch(benchmark::State& state) {
    Scene10k s;
    for (auto _ : state) s.world.Step();
    state.SetItemsProcessed(state.iterations() * kBehaviours);
    benchmark::DoNotOptimize(static_cast<Ticker*>(s.behaviours.back())->count);
}
BENCHMARK(BM_UpdateDispatch);

void BM_UpdateDispatch_Baseline(benchmark::State& state) {
    Scene10k s;
    for (auto _ : state) {
        for (Behaviour* b : s.behaviours) b->Update();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBehaviours);
    benchmark::DoNotOptimize(static_cast<Ticker*>(s.behaviours.back())->count);
}
BENCHMARK(BM_UpdateDispatch_Baseline);

}  // namespace

BENCHMARK_MAIN();
