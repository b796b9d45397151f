// The binding's two hot paths against the plain C API doing the same work:
//  - a registered member method called from Lua, obj:Method(1.5), against a plain lua_CFunction behind a
//    table __index that resolves the same weak handle and makes the same call (checked by name), and
//    against the floor of a checked binding (BM_MethodCallFloor): a bare C closure that checks its
//    userdata by comparing the metatable pointer with its upvalue. Goal: at most 1.3x the floor;
//  - a property read, obj.enabled, on an object whose methods are called too, against a hand-written C
//    __index that checks its userdata by metatable pointer and reads the same flag (no goal: it shows
//    what a change to the member lookup costs property reads);
//  - a typed callable LuaFunction<void(float, float)> against lua_rawgeti + two lua_pushnumber + lua_pcall.
#include <benchmark/benchmark.h>

#include "platform/core/behaviour.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/lua/lua_env.h"
#include "platform/reflect/reflect_module.h"
#include "platform/reflect/type_builder.h"

namespace {

using namespace platform;

class BenchTarget : public Behaviour {
public:
    void Method(float x) { m_Sum += x; }
    float sum() const { return m_Sum; }

private:
    float m_Sum = 0;
};

void RegisterBenchClasses() {
    Register<BenchTarget>("BenchTarget").Base<Behaviour>().Method("Method", &BenchTarget::Method, {"x"});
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

constexpr int kCallsPerIteration = 1000;

struct Scene {
    World world;
    LuaEnv env;
    BenchTarget* target = nullptr;
    Scene() {
        target = SceneObject::CreateObject("bench")->AddComponent<BenchTarget>();
        env.SetGlobal("target", target);
    }
};

// Plain binding: userdata holding the same weak handle, metatable with a method table.
int PlainMethod(lua_State* L) {
    auto* ref = static_cast<Ref<BenchTarget>*>(luaL_checkudata(L, 1, "PlainTarget"));
    BenchTarget* t = ref->Get();
    if (!t) return luaL_error(L, "destroyed");
    t->Method(static_cast<float>(luaL_checknumber(L, 2)));
    return 0;
}

// The floor: the metatable is the closure's upvalue, so the type check is one pointer compare.
int FloorMethod(lua_State* L) {
    auto* ref = static_cast<Ref<BenchTarget>*>(lua_touserdata(L, 1));
    if (!ref || !lua_getmetatable(L, 1) || !lua_rawequal(L, -1, lua_upvalueindex(1)))
        return luaL_typeerror(L, 1, "FloorTarget");
    lua_pop(L, 1);
    BenchTarget* t = ref->Get();
    if (!t) return luaL_error(L, "destroyed");
    t->Method(static_cast<float>(luaL_checknumber(L, 2)));
    return 0;
}

void RunLoop(benchmark::State& state, LuaEnv& env, const char* loop) {
    env.DoStringOrThrow(loop, "bench");
    auto run = env.GetFunction<LuaFunction<void(int)>>("run");
    for (auto _ : state) {
        if (!run.Call("bench ", kCallsPerIteration)) state.SkipWithError("call failed");
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerIteration);
}

void BM_MethodCall(benchmark::State& state) {
    RegisterBenchTypes();
    Scene s;
    RunLoop(state, s.env, "function run(n) local o = target for i = 1, n do o:Method(1.5) end end");
    benchmark::DoNotOptimize(s.target->sum());
}

void BM_MethodCall_Baseline(benchmark::State& state) {
    RegisterBenchTypes();
    Scene s;
    lua_State* L = s.env.state();
    new (lua_newuserdatauv(L, sizeof(Ref<BenchTarget>), 0)) Ref<BenchTarget>(s.target);
    luaL_newmetatable(L, "PlainTarget");
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, &PlainMethod);
    lua_setfield(L, -2, "Method");
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    lua_setglobal(L, "plain");
    RunLoop(state, s.env, "function run(n) local o = plain for i = 1, n do o:Method(1.5) end end");
    benchmark::DoNotOptimize(s.target->sum());
}

void BM_MethodCallFloor_Baseline(benchmark::State& state) {
    RegisterBenchTypes();
    Scene s;
    lua_State* L = s.env.state();
    new (lua_newuserdatauv(L, sizeof(Ref<BenchTarget>), 0)) Ref<BenchTarget>(s.target);
    lua_createtable(L, 0, 1);  // the metatable
    lua_createtable(L, 0, 1);  // its __index
    lua_pushvalue(L, -2);
    lua_pushcclosure(L, &FloorMethod, 1);
    lua_setfield(L, -2, "Method");
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    lua_setglobal(L, "floor");
    RunLoop(state, s.env, "function run(n) local o = floor for i = 1, n do o:Method(1.5) end end");
    benchmark::DoNotOptimize(s.target->sum());
}

void BM_PropertyRead(benchmark::State& state) {
    RegisterBenchTypes();
    Scene s;
    RunLoop(state, s.env,
            "for _ = 1, 100 do target:Method(0) end "
            "function run(n) local o, e = target for i = 1, n do e = o.enabled end end");
}

// The hand-written property: key compared with the interned name in upvalue 2.
int PlainEnabled(lua_State* L) {
    auto* ref = static_cast<Ref<BenchTarget>*>(lua_touserdata(L, 1));
    if (!ref || !lua_getmetatable(L, 1) || !lua_rawequal(L, -1, lua_upvalueindex(1)))
        return luaL_typeerror(L, 1, "PlainTarget");
    if (!lua_rawequal(L, 2, lua_upvalueindex(2))) return luaL_error(L, "no such member");
    BenchTarget* t = ref->Get();
    if (!t) return luaL_error(L, "destroyed");
    lua_pushboolean(L, t->enabled());
    return 1;
}

void BM_PropertyRead_Baseline(benchmark::State& state) {
    RegisterBenchTypes();
    Scene s;
    lua_State* L = s.env.state();
    new (lua_newuserdatauv(L, sizeof(Ref<BenchTarget>), 0)) Ref<BenchTarget>(s.target);
    lua_createtable(L, 0, 1);
    lua_pushvalue(L, -1);
    lua_pushliteral(L, "enabled");
    lua_pushcclosure(L, &PlainEnabled, 2);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    lua_setglobal(L, "plain");
    RunLoop(state, s.env, "function run(n) local o, e = plain for i = 1, n do e = o.enabled end end");
}

struct FloatFloat : LuaFunction<void(float, float)> {
    using LuaFunction::LuaFunction;
};

constexpr const char* kUpdate = "local s = 0 function Update(dt, udt) s = s + dt + udt end";

void BM_DelegateFloatFloat(benchmark::State& state) {
    RegisterBenchTypes();
    Scene s;
    s.env.DoStringOrThrow(kUpdate, "bench");
    FloatFloat update = s.env.GetFunction<FloatFloat>("Update");
    for (auto _ : state) update.Call("LuaSystem::Update Exception ", 0.016f, 0.017f);
}

void BM_DelegateFloatFloat_Baseline(benchmark::State& state) {
    RegisterBenchTypes();
    Scene s;
    s.env.DoStringOrThrow(kUpdate, "bench");
    lua_State* L = s.env.state();
    lua_getglobal(L, "Update");
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        lua_pushnumber(L, 0.016f);
        lua_pushnumber(L, 0.017f);
        if (lua_pcall(L, 2, 0, 0) != LUA_OK) lua_pop(L, 1);
    }
    luaL_unref(L, LUA_REGISTRYINDEX, ref);
}

BENCHMARK(BM_MethodCall);
BENCHMARK(BM_MethodCall_Baseline);
BENCHMARK(BM_MethodCall)->Name("BM_MethodCallFloor");
BENCHMARK(BM_MethodCallFloor_Baseline);
BENCHMARK(BM_PropertyRead);
BENCHMARK(BM_PropertyRead_Baseline);
BENCHMARK(BM_DelegateFloatFloat);
BENCHMARK(BM_DelegateFloatFloat_Baseline);

}  // namespace

BENCHMARK_MAIN();
