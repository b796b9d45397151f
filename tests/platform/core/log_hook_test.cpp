// Hooks and the threads that log through them: an owner may destroy what its hook uses as soon as
// RemoveHook returns, while other threads keep logging.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/log.h"

namespace {

using platform::Log;
using platform::LogType;

class QuietConsole : public ::testing::Test {
protected:
    void SetUp() override {
        m_Level = Log::ConsoleLevel();
        Log::SetConsoleLevel(static_cast<int>(LogType::Exception) + 1);
    }
    void TearDown() override { Log::SetConsoleLevel(m_Level); }

private:
    int m_Level = 0;
};

using LogHookTest = QuietConsole;

TEST_F(LogHookTest, RemoveWaitsForACallInFlightOnAnotherThread) {
    std::promise<void> entered, release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> callsAfterRemove{0};
    std::atomic<bool> removed{false};
    const auto id = Log::AddHook([&](std::string_view message, std::string_view, LogType) {
        if (removed) ++callsAfterRemove;
        if (message == "block") {
            entered.set_value();
            released.wait();
        }
    });
    std::thread logger([] { Log::Info("block"); });
    entered.get_future().wait();

    auto removing = std::async(std::launch::async, [&] {
        Log::RemoveHook(id);
        removed = true;
    });
    // While the hook runs, RemoveHook has not returned; a new line no longer reaches it.
    EXPECT_EQ(removing.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    release.set_value();
    removing.get();
    logger.join();
    Log::Info("after");
    EXPECT_EQ(callsAfterRemove.load(), 0);
}

TEST_F(LogHookTest, AHookMayLogAndRemoveItselfOnItsOwnThread) {
    std::vector<std::string> seen;
    std::uint64_t id = 0;
    id = Log::AddHook([&](std::string_view message, std::string_view, LogType) {
        seen.emplace_back(message);
        if (message == "outer") Log::Info("inner");
        if (message == "inner") Log::RemoveHook(id);
    });
    Log::Info("outer");
    Log::Info("gone");
    EXPECT_EQ(seen, (std::vector<std::string>{"outer", "inner"}));
}

// Owners come and go while other threads log without pause: no call may reach a destroyed owner (the
// address sanitizer reports it otherwise).
TEST_F(LogHookTest, OwnersDestroyedWhileOtherThreadsLog) {
    std::atomic<bool> stop{false};
    std::vector<std::thread> loggers;
    for (int i = 0; i < 3; ++i)
        loggers.emplace_back([&] {
            while (!stop) Log::Info("tick");
        });
    for (int round = 0; round < 300; ++round) {
        struct Owner {
            std::mutex mutex;
            std::vector<std::string> lines;
        };
        auto owner = std::make_unique<Owner>();
        Owner* target = owner.get();
        const auto id = Log::AddHook([target](std::string_view message, std::string_view, LogType) {
            std::lock_guard lock(target->mutex);
            if (target->lines.size() < 64) target->lines.emplace_back(message);
        });
        std::this_thread::yield();
        Log::RemoveHook(id);
        owner.reset();
    }
    stop = true;
    for (auto& t : loggers) t.join();
}

}  // namespace
