// Typed callables: the protected call with its traceback, results, logging, and the Callable path.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "lua_fixture.h"
#include "platform/core/log.h"
#include "support/log_capture.h"

using namespace platform;
using namespace luatest;

namespace {

// The signature fixes how arguments and the result convert; the inherited constructors let a
// wrapper be built around a Callable, as the host callable test does directly.
struct FloatFloat : LuaFunction<void(float, float)> {
    using LuaFunction::LuaFunction;
};
struct StringToInt : LuaFunction<int(std::string)> {
    using LuaFunction::LuaFunction;
};
// Tables cross as shared references, not copies, so what Lua writes to one is visible to the host.
struct MakeTable : LuaFunction<std::shared_ptr<ScriptRef>()> {
    using LuaFunction::LuaFunction;
};
struct TablePredicate : LuaFunction<bool(std::shared_ptr<ScriptRef>)> {
    using LuaFunction::LuaFunction;
};
struct TableString : LuaFunction<void(std::shared_ptr<ScriptRef>, std::string)> {
    using LuaFunction::LuaFunction;
};

using testsupport::LogCapture;

using CallableTest = LuaTest;

TEST_F(CallableTest, ArgumentsAndResultsConvert) {
    Run(R"(
        got = {}
        function update(dt, udt) got.sum = dt + udt end
        function length(s) return #s end
        function new() return {kind = 'made'} end
        function isMade(self) return self.kind == 'made' end
        function tag(self, name) self.tag = name end
    )");
    auto update = env.GetFunction<FloatFloat>("update");
    EXPECT_TRUE(update.Call("p ", 0.25f, 0.5f));
    // 0.25, 0.5 and their sum are exact in binary, so plain equality is enough.
    EXPECT_EQ(env.GetGlobal<float>("got.sum"), 0.75f);

    auto length = env.GetFunction<StringToInt>("length");
    // There are three ways to call: TryCall returns ok, value and error; Call logs a failure under
    // the given prefix and returns an optional, or a bool for void; operator() throws
    // LuaException.
    auto r = length.TryCall("four");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.value, 4);
    EXPECT_EQ(length.Call("p ", "abc"), std::optional<int>(3));

    auto made = env.GetFunction<MakeTable>("new")();
    auto table = LuaTable::From(made);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->Get("kind"), Value("made"));
    EXPECT_TRUE(env.GetFunction<TablePredicate>("isMade")(made));
    // Lua sets the field on the table it made itself, and the host sees it through the view taken
    // earlier.
    env.GetFunction<TableString>("tag")(made, "hello");
    EXPECT_EQ(table->Get("tag"), Value("hello"));
    ExpectBalanced();
}

TEST_F(CallableTest, FailuresCarryMessageAndTraceback) {
    Run(R"(
        local function deep() error('deep failure') end
        function outer(a, b) deep() end
        function notANumber() return 'text' end
    )");
    auto outer = env.GetFunction<FloatFloat>("outer");
    auto r = outer.TryCall(1, 2);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.message.find("deep failure"), std::string::npos) << r.error.message;
    // Message and traceback stay apart in the result; they are joined only for the log line and
    // not here.
    EXPECT_EQ(r.error.message.find("stack traceback"), std::string::npos);
    EXPECT_NE(r.error.traceback.find("stack traceback:"), std::string::npos);
    EXPECT_NE(r.error.traceback.find("deep"), std::string::npos) << r.error.traceback;
    // Frame names such as deep and outer can only be there if the traceback is taken before the
    // failed call unwinds.
    EXPECT_NE(r.error.traceback.find("outer"), std::string::npos) << r.error.traceback;
    ExpectBalanced();

    {
        LogCapture log;
        EXPECT_FALSE(outer.Call("LuaSystem::Update Exception ", 1, 2));
        auto lines = log.Of(LogType::Error);
        ASSERT_EQ(lines.size(), 1u);
        // rfind with position 0 tests for a prefix: the line must begin with the caller's text.
        EXPECT_EQ(lines[0].rfind("LuaSystem::Update Exception ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find("deep failure\nstack traceback:"), std::string::npos) << lines[0];
    }
    ExpectBalanced();

    EXPECT_THROW(outer(1, 2), LuaException);
    try {
        outer(1, 2);
    } catch (const LuaException& e) {
        EXPECT_NE(std::string(e.what()).find("deep failure"), std::string::npos);
        EXPECT_FALSE(e.traceback().empty());
    }
    // The Lua function itself succeeds; its text result does not convert to int, and that is
    // reported in the same way as an error raised in Lua.
    auto bad = env.GetFunction<StringToInt>("notANumber").TryCall("x");
    EXPECT_FALSE(bad.ok);
    EXPECT_NE(bad.error.message.find("expected"), std::string::npos) << bad.error.message;
    ExpectBalanced();
}

TEST_F(CallableTest, EmptyCallablesAreNeverCalled) {
    FloatFloat empty;
    EXPECT_FALSE(empty);
    EXPECT_FALSE(empty.Call("never ", 1, 2));
    EXPECT_FALSE(empty.TryCall(1, 2).ok);
    // An empty callable does nothing here, where a failing one would throw; with a result type it
    // gives the default value, 0 for int.
    empty(1, 2);
    StringToInt none;
    EXPECT_EQ(none("x"), 0);
}

TEST_F(CallableTest, RegistryCallablePathReachesLua) {
    Run("function add(a, b) return a + b end function boom() error('via invoke') end");
    // Below the typed wrapper lies an untyped Callable. Though FloatFloat says void, calling it
    // directly still returns the Lua result, 5, because the conversions belong to the wrapper.
    Callable add = env.GetFunction<FloatFloat>("add").callable;
    EXPECT_EQ(add(2, 3), Value(5));
    // The delegate adds its own signature on top, turning the result back into an int.
    Delegate<int(int, int)> d(add);
    EXPECT_EQ(d(4, 5), 9);
    Callable boom = env.GetFunction<FloatFloat>("boom").callable;
    EXPECT_THROW(boom(), LuaException);
    ExpectBalanced();
}

TEST_F(CallableTest, HostCallablesInATypedCallable) {
    int seen = 0;
    StringToInt host(Callable::FromFunction([&](std::span<const Value> args) -> Value {
        seen = static_cast<int>(args[0].AsString().size());
        if (seen == 0) throw std::runtime_error("empty");
        // Twice the length, so "abc" gives 6 and "xyzw" gives 8; an empty argument takes the
        // throwing path above.
        return Value(seen * 2);
    }));
    EXPECT_EQ(host("abc"), 6);
    EXPECT_EQ(seen, 3);
    auto r = host.TryCall("");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error.message, "empty");
    // The host callable crosses into Lua as a function and comes back as the same Callable.
    env.SetGlobal("hostFn", host);
    EXPECT_EQ(Run("return hostFn('xyzw')")[0], Value(8));
    // The round trip through Lua unwraps the function rather than wrapping it again, so the two
    // compare equal.
    EXPECT_TRUE(env.GetFunction<StringToInt>("hostFn").callable == host.callable);
    LuaError e = Fail("hostFn('')");
    EXPECT_NE(e.message.find("empty"), std::string::npos);
}

TEST_F(CallableTest, FunctionsFromCoroutinesRunOnTheMainThread) {
    // The closure is made inside a coroutine that is left suspended, dropped and collected. A
    // reference tied to that coroutine's lua_State would then point at a dead thread.
    Run(R"(
        local co = coroutine.create(function()
            local n = 0
            keep = function(x) n = n + x return coroutine.isyieldable() end
            coroutine.yield()
        end)
        coroutine.resume(co)
        co = nil
        collectgarbage()
    )");
    struct Probe : LuaFunction<bool(int)> {
        using LuaFunction::LuaFunction;
    };
    auto keep = env.GetFunction<Probe>("keep");
    // A second full collection, now with the callable held, shows that the callable keeps the
    // closure alive.
    env.FullGc();
    auto r = keep.TryCall(1);
    ASSERT_TRUE(r.ok) << r.error.ToString();
    // coroutine.isyieldable is false on the main thread, which shows where the call ran.
    EXPECT_FALSE(r.value) << "called on the main thread, not inside the coroutine";
}

TEST_F(CallableTest, NestedCallsKeepTheStack) {
    env.SetGlobalFunction("callBack", [this](lua_State*) {
        // Looked up when callBack runs, so inner may be defined after the registration. The nested
        // call happens while the outer one is still using the same stack and must leave nothing on
        // it: "nested" has 6 letters, plus 1 gives 7.
        auto inner = env.GetFunction<StringToInt>("inner");
        lua_pushinteger(env.state(), inner("nested") + 1);
        return 1;
    });
    Run("function inner(s) return #s end");
    EXPECT_EQ(Run("return callBack()")[0], Value(7));
}

}  // namespace
