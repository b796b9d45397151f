// References dropped on other threads are queued and freed by the environment's Tick on the main thread.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "lua_fixture.h"

using namespace platform;
using namespace luatest;

namespace {

struct VoidFn : LuaFunction<void()> {
    using LuaFunction::LuaFunction;
};

using ThreadsTest = LuaTest;

TEST_F(ThreadsTest, DroppedReferencesAreFreedByTick) {
    Run("function f() end t = {}");
    constexpr int kPerThread = 200;
    constexpr int kThreads = 4;
    std::vector<std::vector<std::shared_ptr<LuaTable>>> tables(kThreads);
    std::vector<std::vector<VoidFn>> fns(kThreads);
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kPerThread; ++i) {
            // Odd rounds take a reference to the one global table and even rounds a new table, so
            // each thread gets 100 of both kinds plus 200 function references.
            tables[t].push_back(i % 2 ? env.GetTable("t") : env.NewTable());
            fns[t].push_back(env.GetFunction<VoidFn>("f"));
        }
    EXPECT_EQ(env.pendingReleases(), 0u);
    std::vector<std::thread> threads;
    // Moving the vectors into the closure leaves the main thread without these references, so they
    // are dropped on the worker.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([mine = std::move(tables[t]), f = std::move(fns[t])]() mutable {
            mine.clear();
            f.clear();
        });
    // The main thread keeps working meanwhile.
    for (int i = 0; i < 50; ++i) {
        Run("local x = {} x[1] = 1");
        // Ticks overlap with the workers' drops, so queueing and draining run against each other.
        env.Tick();
    }
    // Joining first means every drop has been queued before the last Tick; otherwise the count
    // below could still be above zero.
    for (auto& th : threads) th.join();
    env.Tick();
    EXPECT_EQ(env.pendingReleases(), 0u);
    // Index 1 is the second result, type(f): dropping references must not take away the globals
    // themselves.
    EXPECT_EQ(Run("return type(t), type(f)")[1], Value("function"));
}

TEST_F(ThreadsTest, DroppingAfterDisposeOnAnotherThreadIsHarmless) {
    Run("t = {}");
    std::vector<std::shared_ptr<LuaTable>> held;
    for (int i = 0; i < 100; ++i) held.push_back(env.GetTable("t"));
    std::thread dropper([mine = std::move(held)]() mutable {
        for (auto& t : mine) t.reset();
    });
    // Runs while the dropper may be anywhere in its loop, so references can go before, during or
    // after the disposal.
    env.Dispose();
    dropper.join();
    EXPECT_EQ(env.pendingReleases(), 0u);
}

}  // namespace
