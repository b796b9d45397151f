/*
 * Eight threads write 60 lines each through three different logging routes into one encrypted
 * file, which is then decrypted and checked line by line. A torn line fails the pattern, a doubled
 * one fails the set insertion, and a lost one leaves the set short of 480 entries.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <thread>

#include "log_test_support.h"
#include "platform/core/log.h"
#include "shell/logger.h"

namespace {

TEST(LoggerConcurrency, EightThreadsLoseAndTearNothing) {
    logtest::TempDir dir("logger_mt");
    logtest::InstallSettings(dir.path());
    platform::Log::SetConsoleLevel(static_cast<int>(platform::LogType::Exception) + 1);
    Logger::Open();
    const auto file = Logger::CurrentFilePath();
    constexpr int kThreads = 8, kLines = 60;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) {
                // Each thread sends 20 lines by each route. The thread and line numbers make every
                // text unique, so none can be folded into a repeat count.
                switch (i % 3) {
                    case 0:
                        Logger::InfoFormat("t{0} i{1}", t, i);
                        break;
                    case 1:
                        Logger::WarningFormat("t{0} i{1}", t, i);
                        break;
                    default:
                        platform::Log::Write(platform::LogType::Error,
                                             "t" + std::to_string(t) + " i" + std::to_string(i), "trace");
                        break;
                }
            }
        });
    // Joining before Close ensures that no thread is still logging when the file is closed.
    for (auto& th : threads) th.join();
    Logger::Close();
    platform::Log::SetConsoleLevel(static_cast<int>(platform::LogType::Warning));

    std::vector<std::string> records;
    ASSERT_TRUE(logtest::ReadRecords(file, records));
    std::string all;
    for (const auto& r : records) all += r;
    const std::regex line(R"(\[\d\d:\d\d:\d\d:\d\d\d\]\[(INFO|WARNING|ERROR)\](t\d i\d+)\t)");
    std::set<std::string> seen;
    std::istringstream in(all);
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        // Error lines put their stack trace on a line of its own without a time, and getline
        // strips only the newline, leaving the tab.
        if (text == "trace\t") continue;
        ASSERT_TRUE(std::regex_match(text, m, line)) << text;
        // The second group is the text alone, such as "t3 i17", so a duplicate is caught even when
        // its time differs.
        EXPECT_TRUE(seen.insert(m[2]).second) << "twice: " << text;
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kLines));
    platform::Settings::SetCurrent(nullptr);
}

}  // namespace
