// Queued broadcast and frame delivery of 1k, 10k and 100k events to a registered listener method, against
// queueing the same calls as plain callbacks in a vector and running them.
#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

#include "events/event_dispatcher.h"
#include "events/events_module.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/reflect/type_builder.h"

namespace {

// Receiver for both benchmarks. The sum gives each call an observable result, so the work cannot
// be optimized away.
class Sink : public platform::Behaviour {
public:
    std::int64_t sum = 0;
    void OnEvent(int value) { sum += value; }
};

// The dispatcher is given the method as a string, so the name registered here must match the one
// passed to AddListener.
void RegisterBenchClasses() {
    platform::Register<Sink>("EventsBenchSink").Base<platform::Behaviour>().Method("OnEvent", &Sink::OnEvent);
}

// The script face the benchmarks use, once, before the first lookup.
void RegisterBenchTypes() {
    // The library may call a benchmark function several times, so a static initializer keeps the
    // registration to a single run per process.
    static const bool registered = [] {
        RegisterEventsModule();
        platform::RunRegistration(&RegisterBenchClasses);
        return true;
    }();
    (void)registered;
}

void BM_QueuedBroadcast(benchmark::State& state) {
    RegisterBenchTypes();
    platform::Log::SetConsoleLevel(static_cast<int>(platform::LogType::Exception) + 1);
    platform::World world;
    EventDispatcher* dispatcher = EventDispatcher::CreateInstance();
    auto* sink = platform::SceneObject::CreateObject("sink")->AddComponent<Sink>();
    dispatcher->AddListener("tick", sink, "OnEvent");
    const auto count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // The values cycle through 0 to 7, so 1,000 events add 3,500 to the sum.
        for (int i = 0; i < count; ++i) dispatcher->Broadcast("tick", {platform::Value(i & 7)});
        // Delivers what the loop above queued. Doing it inside the iteration keeps the queue from
        // growing from one iteration to the next.
        dispatcher->core().Update();
    }
    benchmark::DoNotOptimize(sink->sum);
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_QueuedBroadcast_Baseline(benchmark::State& state) {
    RegisterBenchTypes();
    Sink sink;
    // Lives outside the loop: clear keeps the capacity, so only the early iterations pay for
    // growing the vector.
    std::vector<std::function<void()>> queue;
    const auto count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            // Wraps the argument in the same ValueList as the dispatcher gets, so the cost of
            // building arguments is on both sides.
            platform::ValueList args{platform::Value(i & 7)};
            queue.push_back(
                [&sink, args = std::move(args)] { sink.OnEvent(static_cast<int>(args[0].AsInt())); });
        }
        for (auto& callback : queue) callback();
        queue.clear();
    }
    benchmark::DoNotOptimize(sink.sum);
    state.SetItemsProcessed(state.iterations() * count);
}

BENCHMARK(BM_QueuedBroadcast)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueuedBroadcast_Baseline)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
