// Routines scripts start on "CSCoroutine": Lua functions yielding wait objects, host routines, stopping, and
// routines outliving the environment.
#include "lua/lua_routine.h"

#include "lua_host_fixture.h"
#include "platform/core/time.h"

using namespace luahost;
using platform::LogType;

namespace {

// A full run adds 2 to the counter: 1 as soon as the routine starts and 1 after two frame waits.
// The counter is reached through a pointer, so it must outlive the routine.
platform::Routine TwoFrames(int* ran) {
    ++*ran;
    co_await platform::NextFrame{};
    co_await platform::NextFrame{};
    ++*ran;
}

class LuaRoutineTest : public LuaHostTest {
protected:
    void SetUp() override {
        LuaHostTest::SetUp();
        // A fixed 0.1 s per frame lets the timed waits be counted in frames, so a test can name
        // the exact frame of each step.
        world.SetVirtualStep(0.1);
        // Update runs before the routines resume, so `frame` is the number of the frame they resume in.
        Create({{"preload.lua",
                 "steps = {} frame = 0 function Update() frame = frame + 1 end "
                 "function mark(s) steps[#steps + 1] = s .. '@' .. frame end"}});
    }
    std::string Steps() { return Run("return table.concat(steps, ',')").front().AsString(); }
};

// StartCoroutine runs the function at once up to its first yield, hence start@1. A bare yield and
// NextFrame take one frame each. A yielded number is a wait in seconds: 0.25 from frame 3 needs
// three steps of 0.1 and ends in frame 6. WaitForSeconds(0.2) takes two steps, to frame 8, and the
// end-of-frame wait finishes within that same frame.
TEST_F(LuaRoutineTest, LuaFunctionYieldsWaitObjects) {
    world.RunFrames(1);  // frame 1 done
    Run(R"(CSCoroutine:StartCoroutine(function()
        mark("start")
        coroutine.yield()
        mark("next")
        coroutine.yield(CS.NextFrame())
        mark("next2")
        coroutine.yield(0.25)
        mark("quarter")
        coroutine.yield(CS.WaitForSeconds(0.2))
        mark("seconds")
        coroutine.yield(CS.WaitForEndOfFrame())
        mark("eof")
    end))");
    world.RunFrames(10);
    EXPECT_EQ(Steps(), "start@1,next@2,next2@3,quarter@6,seconds@8,eof@8");
}

TEST_F(LuaRoutineTest, ErrorEndsTheRoutineWithATraceback) {
    Run("h = CSCoroutine:StartCoroutine(function() coroutine.yield() error('inside routine') end)");
    world.RunFrames(3);
    const std::string line = LoggedStartingWith(LogType::Error, "[LuaSystem]CSCoroutine Exception ");
    EXPECT_NE(line.find("inside routine"), std::string::npos) << line;
    EXPECT_NE(line.find("stack traceback:"), std::string::npos) << line;
    EXPECT_FALSE(Run("return h.IsRunning").front().AsBool());
}

TEST_F(LuaRoutineTest, StopCoroutineEndsIt) {
    Run("h = CSCoroutine:StartCoroutine(function() while true do mark('tick') coroutine.yield() end end)");
    world.RunFrames(2);
    Run("CSCoroutine:StopCoroutine(h)");
    // The marks so far are the baseline: one more tick after the stop would lengthen the string.
    const std::string before = Steps();
    world.RunFrames(3);
    EXPECT_EQ(Steps(), before);
    EXPECT_FALSE(Run("return h.IsRunning").front().AsBool());
}

TEST_F(LuaRoutineTest, HostRoutinesStartAndNest) {
    int ran = 0;
    // The host value holds a function that makes a routine, not a running one, so it can be
    // started twice. Each start adds 2, which gives 4.
    HostRoutine host{[&ran] { return TwoFrames(&ran); }, "two frames"};
    LuaSystem::instance()->lua()->SetGlobal("host", platform::Value::Box(host));
    Run("CSCoroutine:StartCoroutine(host)");
    Run("CSCoroutine:StartCoroutine(function() mark('before') coroutine.yield(host) mark('after') end)");
    world.RunFrames(4);
    EXPECT_EQ(ran, 4);
    // No frame has run at the start, hence before@0. The nested routine takes two frames, and the
    // outer function resumes in the frame in which it ends.
    EXPECT_EQ(Steps(), "before@0,after@2");
}

TEST_F(LuaRoutineTest, WrongArgumentsAreLuaErrors) {
    const auto r = LuaSystem::instance()->lua()->DoString("CSCoroutine:StartCoroutine(42)");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.message.find("StartCoroutine"), std::string::npos) << r.error.message;
}

TEST_F(LuaRoutineTest, RoutinesEndWithTheEnvironment) {
    const auto started =
        Run("return CSCoroutine:StartCoroutine(function() while true do coroutine.yield() end end)");
    ASSERT_EQ(started.size(), 1u);
    // The handle is read again after Close, so the test holds it on the host side and not in a Lua
    // global.
    const auto* handle = started.front().AsBoxed().As<platform::RoutineHandle>();
    ASSERT_TRUE(handle);
    world.RunFrames(2);
    EXPECT_TRUE(handle->IsRunning());
    LuaSystem::instance()->Close();
    world.RunFrames(3);  // the routine's next resume finds the environment gone
    EXPECT_FALSE(handle->IsRunning()) << "a routine outlived its environment";
    // The next environment's routines run as usual.
    LuaSystem::instance()->Create(Reader({{"preload.lua", ""}}));
    Run("n = 0 CSCoroutine:StartCoroutine(function() n = n + 1 coroutine.yield() n = n + 1 end)");
    world.RunFrames(2);
    EXPECT_EQ(Run("return n").front().AsInt(), 2);
}

}  // namespace
