// The environment: chunks, globals, host functions, loaders, references, collection and disposal.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "lua_fixture.h"
#include "platform/lua/lua_guard.h"

using namespace platform;
using namespace luatest;

namespace {

using EnvTest = LuaTest;

TEST_F(EnvTest, ChunksReturnResultsOrErrors) {
    struct Case {
        const char* name;
        const char* code;
        bool ok;
        const char* message;    // substring of the error message
        const char* traceback;  // substring of the traceback
    };
    const Case cases[] = {
        {"results", "return 1, 'a', true, 2.5", true, "", ""},
        {"syntax error names the chunk", "return +", false, "[string \"test\"]:1:", ""},
        {"runtime error with traceback", "local function inner() error('boom') end\ninner()", false,
         "[string \"test\"]:1: boom", "in local 'inner'"},
        {"error object that is a table", "error({code = 1})", false, "(error object is a table value)",
         "stack traceback:"},
        {"error object with __tostring",
         "error(setmetatable({}, {__tostring = function() return 'custom' end}))", false, "custom",
         "stack traceback:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The chunk name passed here is what appears as [string "test"] in messages.
        LuaResult r = env.DoString(c.code, "test");
        EXPECT_EQ(r.ok, c.ok) << r.error.ToString();
        EXPECT_NE(r.error.message.find(c.message), std::string::npos) << r.error.message;
        EXPECT_NE(r.error.traceback.find(c.traceback), std::string::npos) << r.error.traceback;
        // Checked after failures too, since an error path must clear the stack as well as a
        // successful one.
        ExpectBalanced();
    }
    ValueList v = Run("return 1, 'a', true, 2.5");
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0], Value(1));
    EXPECT_EQ(v[1], Value("a"));
    EXPECT_EQ(v[2], Value(true));
    EXPECT_EQ(v[3], Value(2.5));
    EXPECT_THROW(env.DoStringOrThrow("error('x')"), LuaException);
}

TEST_F(EnvTest, PrecompiledChunksAreRefused) {
    // string.dump turns a function into bytecode, which Lua does not verify when loading; a
    // malformed chunk can crash the interpreter, so such input has to be refused.
    ValueList dumped = Run("return string.dump(function() return 1 end)");
    ASSERT_EQ(dumped.size(), 1u);
    const std::string& bytes = dumped[0].AsString();
    // The size is passed along because bytecode may contain zero bytes.
    LuaResult r = env.DoBuffer(bytes.data(), bytes.size(), "=binary");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.message.find("binary"), std::string::npos) << r.error.message;
}

TEST_F(EnvTest, GlobalsByDottedPath) {
    EXPECT_TRUE(env.SetGlobal("answer", 42));
    // Missing tables on the way are created: a, then b inside it.
    EXPECT_TRUE(env.SetGlobal("a.b.c", std::string("deep")));
    EXPECT_EQ(env.GetGlobal<int>("answer"), 42);
    EXPECT_EQ(env.GetGlobal("a.b.c"), Value("deep"));
    EXPECT_EQ(Run("return a.b.c")[0], Value("deep"));
    // Reading through a missing table, or through a number on the next line, gives nil instead of
    // an error.
    EXPECT_TRUE(env.GetGlobal("a.missing.c").IsNil());
    EXPECT_TRUE(env.GetGlobal("answer.x").IsNil());
    EXPECT_FALSE(env.SetGlobal("answer.x", 1)) << "a path through a number";
    EXPECT_FALSE(env.SetGlobal("", 1));
    // Each part between the dots needs a name, so the doubled dot makes the path invalid.
    EXPECT_FALSE(env.SetGlobal("a..b", 1));
    // The refused writes left the existing number as it was.
    EXPECT_EQ(env.GetGlobal<int>("answer"), 42);
    Run("t = setmetatable({}, {__index = function(_, k) return k .. '!' end})");
    EXPECT_EQ(env.GetGlobal("t.hello"), Value("hello!")) << "reads see metamethods";
    ExpectBalanced();
}

// Counts live instances, to show whether C++ destructors run when an error leaves a host function.
// If a frame were skipped, live would stay above 0.
struct Counted {
    static inline int live = 0;
    Counted() { ++live; }
    ~Counted() { --live; }
};

int ThrowsStd(lua_State*) {
    Counted c;
    throw std::runtime_error("host says no");
}

int RaisesLuaError(lua_State* L) {
    Counted c;
    // luaL_error does not return. With a plain longjmp the destructor of c would be skipped, so
    // the zero count checked later requires that the error unwinds C++ frames.
    return luaL_error(L, "lua says no %d", 7);
}

int Adds(lua_State* L) {
    lua_pushinteger(L, luaL_checkinteger(L, 1) + luaL_checkinteger(L, 2));
    return 1;
}

TEST_F(EnvTest, HostFunctionsTurnExceptionsIntoLuaErrors) {
    ASSERT_TRUE(env.SetGlobalFunction("adds", &Adds));
    // The dotted name puts the function into a table lib, just as SetGlobal does with values.
    ASSERT_TRUE(env.SetGlobalFunction("lib.throws", &ThrowsStd));
    ASSERT_TRUE(env.SetGlobalFunction("raises", &RaisesLuaError));
    ASSERT_TRUE(env.SetGlobalFunction("bound", [](lua_State* L) {
        lua_pushstring(L, "bound");
        return 1;
    }));
    ASSERT_TRUE(
        env.SetGlobalFunction("boundThrows", [](lua_State*) -> int { throw std::logic_error("lambda"); }));
    EXPECT_EQ(Run("return adds(2, 3)")[0], Value(5));
    EXPECT_EQ(Run("return bound()")[0], Value("bound"));

    struct Case {
        const char* name;
        const char* code;
        const char* expected;
    };
    // The first case calls through a Lua function because the position is taken from the calling
    // Lua line. In pcall(raises) the direct caller is pcall, a C function without a line, so that
    // message stands alone.
    const Case cases[] = {
        {"std::exception, with the Lua position", "local ok, e = pcall(function() lib.throws() end) return e",
         "[string \"test\"]:1: host says no"},
        {"Lua error passes through unchanged", "local ok, e = pcall(raises) return e", "lua says no 7"},
        {"lambda exception", "local ok, e = pcall(boundThrows) return e", "lambda"},
        {"argument check", "local ok, e = pcall(adds, 'x') return e", "number expected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ValueList v = Run(c.code);
        ASSERT_EQ(v.size(), 1u);
        EXPECT_NE(v[0].AsString().find(c.expected), std::string::npos) << v[0].AsString();
        EXPECT_EQ(Counted::live, 0) << "host frames unwound with their destructors";
    }
    // pcall gives false and the message, which makes 2; a stray value left on the stack by the
    // wrapper would raise the count.
    EXPECT_EQ(Run("return select('#', pcall(lib.throws))")[0], Value(2)) << "nothing else left behind";
}

// A raw lua_CFunction pushed without the environment's wrapper guards itself.
int GuardedRaw(lua_State* L) {
    return LuaGuarded(L, [&]() -> int {
        // Lives inside the guarded lambda, so it is destroyed while the exception leaves it,
        // before the failure is handed on as a Lua error.
        Counted c;
        if (lua_toboolean(L, 1)) throw std::runtime_error("raw failure");
        lua_pushliteral(L, "raw ok");
        return 1;
    });
}

TEST_F(EnvTest, LuaGuardedMakesRawFunctionsSafe) {
    lua_State* L = env.state();
    // Pushed with the plain Lua API, bypassing SetGlobalFunction, so LuaGuarded is all that stands
    // between the exception and the interpreter.
    lua_pushcfunction(L, &GuardedRaw);
    lua_setglobal(L, "raw");
    EXPECT_EQ(Run("return raw(false)")[0], Value("raw ok"));
    ValueList v = Run("local ok, e = pcall(function() raw(true) end) return ok, e");
    EXPECT_EQ(v[0], Value(false));
    EXPECT_NE(v[1].AsString().find("[string \"test\"]:1: raw failure"), std::string::npos) << v[1].AsString();
    EXPECT_EQ(Counted::live, 0);
}

// Debug builds stop at a host function that leaves more (or fewer) values than the results it returns.
TEST(EnvStackBalance, AnUnbalancedHostFunctionAbortsNamingWhereItWasCalled) {
#ifdef NDEBUG
    GTEST_SKIP() << "the stack-balance check is compiled into debug builds only";
#else
    // This style runs the test binary again for the child process instead of only forking, which
    // matters when other threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        int (*fn)(lua_State*);
        const char* left;
    } cases[] = {
        {"a scratch value left below the result",
         [](lua_State* L) {
             // The call leaks(1) starts with 1 argument on the stack and claims 1 result, so 2
             // values are expected. Two pushes make 3; in the next case no push leaves only 1.
             lua_pushliteral(L, "scratch");
             lua_pushliteral(L, "result");
             return 1;
         },
         "left 3 values instead of 2"},
        {"a result counted but never pushed", [](lua_State*) { return 1; }, "left 1 values instead of 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // World and environment are built inside the statement so that they live in the dying
        // child alone. The pattern is a regular expression, hence the escaped brackets around the
        // chunk name.
        EXPECT_DEATH(
            {
                World world;
                LuaEnv env;
                env.SetGlobalFunction("leaks", c.fn);
                env.DoString("leaks(1)", "caller");
            },
            std::string("Lua stack unbalanced in a host function called from \\[string \"caller\"\\]:1: .*") +
                c.left);
    }
#endif
}

TEST_F(EnvTest, LoadersServeRequireFromBuffers) {
    // The buffer is longer than the module: only `length` bytes count.
    auto buffer = std::make_shared<std::vector<std::uint8_t>>(64, '@');
    std::vector<std::string> asked;
    // A loader returns the bytes and sets length, or returns null to let the next loader try. The
    // pointer has to stay valid after the return, so the lambda shares ownership of the buffer.
    // The buffer is reused for each module, so the bytes of one load last only until the next.
    env.AddLoader([&, buffer](const std::string& name, std::size_t& length) -> const std::uint8_t* {
        asked.push_back(name);
        std::string text;
        // require passes the module name to the chunk as its first argument, which is what ...
        // picks up here.
        if (name == "ui.main") text = "return {name = ..., value = 7}";
        if (name == "broken") text = "return +";
        if (name == "fails") text = "error('module failed')";
        if (name == "secret") throw std::runtime_error("decrypt failed");
        if (text.empty()) return nullptr;
        // The buffer holds 64 bytes, so any text added above must fit; the '@' filler after it
        // would be a syntax error if length were ignored.
        std::memcpy(buffer->data(), text.data(), text.size());
        length = text.size();
        return buffer->data();
    });
    env.AddLoader([](const std::string& name, std::size_t& length) -> const std::uint8_t* {
        static const char text[] = "return 'second'";
        if (name != "ui.main" && name != "other") return nullptr;
        // Leaves out the terminating zero of the literal.
        length = sizeof text - 1;
        return reinterpret_cast<const std::uint8_t*>(text);
    });

    ValueList v = Run("local m = require 'ui.main' return m.name, m.value, require('other')");
    EXPECT_EQ(v[0], Value("ui.main"));
    // Both loaders know ui.main, and 7 shows that the one added first wins; other is known only to
    // the second.
    EXPECT_EQ(v[1], Value(7));
    EXPECT_EQ(v[2], Value("second"));
    Run("require 'ui.main'");
    // The count covers both requires above: the second is answered from package.loaded without
    // asking a loader.
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "ui.main"), 1) << "require caches the module";

    struct Case {
        const char* name;
        const char* code;
        const char* expected;
    };
    // These failures happen at different stages: no loader knows the name, the text does not
    // compile, the chunk raises, or the loader itself throws. All reach the script as ordinary Lua
    // errors.
    const Case cases[] = {
        {"missing", "require 'nowhere'", "no host loader has 'nowhere'"},
        {"syntax error names the module", "require 'broken'", "broken:1:"},
        {"runtime error in the module", "require 'fails'", "module failed"},
        {"loader exception", "require 'secret'", "decrypt failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LuaError e = Fail(c.code);
        EXPECT_NE(e.message.find(c.expected), std::string::npos) << e.message;
    }
}

struct VoidFn : LuaFunction<void()> {
    using LuaFunction::LuaFunction;
};
struct IntFn : LuaFunction<int(int)> {
    using LuaFunction::LuaFunction;
};

TEST_F(EnvTest, GlobalFunctionsAsTypedCallables) {
    Run("function inc(x) return x + 1 end notAFunction = 5 ns = {f = function(x) return x * 10 end}");
    // A missing name and a value that is not a function both give an empty callable, not an
    // exception.
    EXPECT_FALSE(env.GetFunction<IntFn>("missing"));
    EXPECT_FALSE(env.GetFunction<IntFn>("notAFunction"));
    IntFn inc = env.GetFunction<IntFn>("inc");
    ASSERT_TRUE(inc);
    EXPECT_EQ(inc(41), 42);
    EXPECT_EQ(env.GetFunction<IntFn>("ns.f")(3), 30);
    ExpectBalanced();
}

TEST_F(EnvTest, SameFunctionGivesSameCallableUntilTheCacheIsDropped) {
    Run("function f() end");
    Callable a = env.GetFunction<VoidFn>("f").callable;
    Callable b = env.GetFunction<VoidFn>("f").callable;
    EXPECT_TRUE(a == b);
    // Two lookups of one function share a single cache entry, which is why the two callables
    // compare equal.
    EXPECT_EQ(env.cachedCallables(), 1u);
    // Dropping the cache forgets only which callable belongs to the function. Handles already
    // given out stay valid, but the next lookup makes a new one that no longer equals the old.
    env.DropCachedCallables();
    EXPECT_EQ(env.cachedCallables(), 0u);
    Callable c = env.GetFunction<VoidFn>("f").callable;
    EXPECT_FALSE(a == c);
    EXPECT_TRUE(a.IsValid());
    EXPECT_TRUE(c.IsValid());
}

TEST_F(EnvTest, TablesByReference) {
    auto t = env.NewTable();
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->Set("x", 1.5));
    EXPECT_TRUE(t->Set(1, Value("one")));
    EXPECT_TRUE(env.SetGlobal("shared", t));
    Run("shared.y = 'from lua' shared[2] = 'two'");
    EXPECT_EQ(t->Get<float>("x"), 1.5f);
    EXPECT_EQ(t->Get("y"), Value("from lua"));
    // Counts the sequence 1, 2 and not the named fields x and y.
    EXPECT_EQ(t->Length(), 2u);
    Value copy = t->ToValue();
    // Mixed keys make a Map, whose keys are strings, so the integer key 1 is found as "1"; a pure
    // sequence becomes a List instead.
    ASSERT_EQ(copy.kind(), ValueKind::Map);
    EXPECT_EQ(*copy.Find("1"), Value("one"));
    EXPECT_EQ(*copy.Find("y"), Value("from lua"));
    Run("seq = {10, 20, {30}} cyc = {} cyc.self = cyc");
    Value seq = env.GetTable("seq")->ToValue();
    ASSERT_EQ(seq.kind(), ValueKind::List);
    EXPECT_EQ(seq.AsList()[2].AsList()[0], Value(30));
    EXPECT_TRUE(env.GetTable("cyc")->ToValue().Find("self")->IsNil()) << "a cycle ends as nil";
    EXPECT_FALSE(env.GetTable("nothing"));
    ExpectBalanced();
}

TEST_F(EnvTest, TableAccessSeesMetamethods) {
    Run(R"(
        Class = {} Class.__index = Class
        function Class.hello(self) return 'hi' end
        obj = setmetatable({}, Class)
        bad = setmetatable({}, {__index = function() error('no reads') end,
                                __newindex = function() error('no writes') end})
    )");
    struct StrFn : LuaFunction<std::string(std::shared_ptr<ScriptRef>)> {
        using LuaFunction::LuaFunction;
    };
    auto obj = env.GetTable("obj");
    auto hello = obj->GetFunction<StrFn>("hello");
    // Get and GetFunction follow __index, so the method is found in Class though obj itself is
    // empty; RawGet below looks at obj alone and gives nil.
    ASSERT_TRUE(hello) << "inherited through __index";
    EXPECT_EQ(hello(obj), "hi");
    EXPECT_TRUE(obj->RawGet("hello").IsNil());
    auto bad = env.GetTable("bad");
    // An error raised by a metamethod does not escape to the host: a read gives nil and a write
    // gives false.
    EXPECT_TRUE(bad->Get("x").IsNil());
    EXPECT_FALSE(bad->Set("x", 1));
    // Raw access goes around both metamethods, so the value is really stored.
    EXPECT_TRUE(bad->RawSet("x", 1));
    EXPECT_EQ(bad->RawGet("x"), Value(1));
    ExpectBalanced();
}

TEST_F(EnvTest, CollectionFreesGarbage) {
    Run("junk = {} for i = 1, 20000 do junk[i] = {i} end");
    // Measured while junk is still reachable, so that the 20000 small tables are part of the
    // figure.
    const std::size_t before = env.memoryBytes();
    Run("junk = nil");
    env.FullGc();
    EXPECT_LT(env.memoryBytes(), before / 2);
    Run("junk = {} for i = 1, 2000 do junk[i] = {i} end junk = nil");
    bool finished = false;
    // Each step does a limited amount of work and returns true once a collection cycle is
    // complete. The bound of 10000 turns a cycle that never ends into a failure instead of a hang.
    for (int i = 0; i < 10000 && !finished; ++i) finished = env.GcStep(0);
    EXPECT_TRUE(finished);
}

TEST_F(EnvTest, DisposeInvalidatesEveryReference) {
    Run("calls = 0 function f() calls = calls + 1 end t = {}");
    // Both handles are taken before the environment closes and used after it. They have to notice
    // this themselves and then act like empty ones.
    VoidFn f = env.GetFunction<VoidFn>("f");
    auto t = env.GetTable("t");
    f();
    env.Dispose();
    EXPECT_TRUE(env.disposed());
    EXPECT_EQ(env.state(), nullptr);
    EXPECT_FALSE(f);
    EXPECT_FALSE(f.Call("never "));
    EXPECT_FALSE(f.TryCall().ok);
    f();  // nothing happens
    EXPECT_FALSE(t->IsValid());
    EXPECT_TRUE(t->Get("x").IsNil());
    EXPECT_FALSE(t->Set("x", 1));
    EXPECT_FALSE(env.DoString("return 1").ok);
    EXPECT_FALSE(env.SetGlobal("x", 1));
    EXPECT_TRUE(env.GetGlobal("x").IsNil());
    // Tick and FullGc have to do nothing here, because state() is already null.
    env.Tick();
    env.FullGc();
    env.Dispose();  // twice is harmless
    f = VoidFn();   // dropping after dispose is harmless
    t.reset();
    // Handles dropped after disposal must not queue a release, since no Lua state is left to
    // release them in.
    EXPECT_EQ(env.pendingReleases(), 0u);
}

TEST(EnvLifetime, DisposeDuringACallFinishesWhenTheCallReturns) {
    World world;
    auto env = std::make_unique<LuaEnv>();
    LuaEnv* raw = env.get();
    env->SetGlobalFunction("closeNow", [raw](lua_State*) {
        // Called from inside a running chunk, so the lua_State cannot be closed yet. The rest of
        // the chunk still runs, and its loop returns 100; only when DoString has returned is the
        // environment disposed.
        raw->Dispose();
        return 0;
    });
    env->SetGlobalFunction("destroyEnv", [&env](lua_State*) {
        env.reset();
        return 0;
    });
    env->DoString("function later() end");
    auto later = env->GetFunction<VoidFn>("later");
    LuaResult r = env->DoString("closeNow() local x = {} for i = 1, 100 do x[i] = i end return #x");
    EXPECT_TRUE(r.ok) << r.error.ToString();
    EXPECT_EQ(r.values.at(0), Value(100));
    EXPECT_TRUE(env->disposed());
    EXPECT_FALSE(later);

    auto second = std::make_unique<LuaEnv>();
    env = std::move(second);
    // Registered again because host functions belong to one environment, and env now owns a
    // different one.
    env->SetGlobalFunction("destroyEnv", [&env](lua_State*) {
        // Destroys the LuaEnv object, not just its state, while keep is still running. The code
        // that finishes the call and converts its result must therefore not go back through the
        // environment object.
        env.reset();
        return 0;
    });
    env->DoString("function keep() destroyEnv() return 'still running' end");
    struct StrFn : LuaFunction<std::string()> {
        using LuaFunction::LuaFunction;
    };
    auto keep = env->GetFunction<StrFn>("keep");
    auto result = keep.TryCall();  // the environment object is destroyed inside the call
    EXPECT_TRUE(result.ok) << result.error.ToString();
    // The result is a std::string owned by the host, so it outlives the Lua state it came from.
    EXPECT_EQ(result.value, "still running");
    EXPECT_EQ(env, nullptr);
    EXPECT_FALSE(keep);
}

}  // namespace
