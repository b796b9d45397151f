// Cost of calling a host member through the registry (what the Lua binding does per call: overload choice,
// argument conversion, the call, result conversion) against a type-erased direct call of the same member.
#include <benchmark/benchmark.h>

#include <functional>

#include "platform/core/behaviour.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/reflect/delegate.h"
#include "platform/reflect/reflect_module.h"
#include "platform/reflect/type_builder.h"

using namespace platform;

namespace {

class Mover : public Behaviour {
public:
    float Scale(float f) {
        m_Total += f;
        return m_Total;
    }

private:
    float m_Total = 0;
};

void RegisterBenchClasses() {
    Register<Mover>("BenchMover").Base<Behaviour>().Method("Scale", &Mover::Scale, {"f"});
}

// The script face the benchmarks use, once, before the first lookup.
void RegisterBenchTypes() {
    static const bool registered = [] {
        platform::RegisterPlatformReflectModule();
        platform::RunRegistration(&RegisterBenchClasses);
        return true;
    }();
    (void)registered;
}

struct Fixture {
    World world;
    Mover* mover = SceneObject::CreateObject("m")->AddComponent<Mover>();
};

void BM_RegistryMethodCall(benchmark::State& state) {
    RegisterBenchTypes();
    Fixture f;
    const TypeInfo* type = TypeRegistry::Instance().Find("BenchMover");
    std::span<const MethodInfo* const> candidates = type->FindMethods("Scale");
    Object* self = f.mover;
    for (auto _ : state) {
        const Value args[] = {Value(1.5)};
        const MethodInfo* m = ResolveOverload(candidates, args);
        Value r = m->invoker(self, args, *m);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_RegistryMethodCall);

void BM_RegistryMethodCall_Baseline(benchmark::State& state) {
    RegisterBenchTypes();
    Fixture f;
    std::function<float(Mover*, float)> call = &Mover::Scale;
    benchmark::DoNotOptimize(call);
    for (auto _ : state) {
        float r = call(f.mover, 1.5f);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_RegistryMethodCall_Baseline);

struct Sum final : ICallable {
    double total = 0;
    Value Invoke(std::span<const Value> args) override {
        total += args[0].AsFloat() + args[1].AsFloat();
        return Value();
    }
};

// A typed callable with two floats against handing the same values to the callable by hand.
void BM_DelegateCall(benchmark::State& state) {
    RegisterBenchTypes();
    auto sum = std::make_shared<Sum>();
    Delegate<void(float, float)> d{Callable(sum)};
    for (auto _ : state) d(1.0f, 2.0f);
    benchmark::DoNotOptimize(sum->total);
}
BENCHMARK(BM_DelegateCall);

void BM_DelegateCall_Baseline(benchmark::State& state) {
    RegisterBenchTypes();
    auto sum = std::make_shared<Sum>();
    ICallable* c = sum.get();
    benchmark::DoNotOptimize(c);
    for (auto _ : state) {
        const Value args[] = {Value(1.0), Value(2.0)};
        c->Invoke(args);
    }
    benchmark::DoNotOptimize(sum->total);
}
BENCHMARK(BM_DelegateCall_Baseline);

}  // namespace

BENCHMARK_MAIN();
