/*
 * Exercises the logger through real files in a temporary folder: settings are installed, the log
 * is opened, lines are sent, the log is closed, and the file is decrypted by the independent
 * reader and compared with patterns. Because the log, the current settings and the console level
 * are process-wide, the fixture sets them up and restores them around each test. The tests also
 * cover repeat counting, the daily size limit, file naming, permissions, purging and a bad key.
 * The composite formatter is tested at the end without any file.
 */
#include "shell/logger.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>
#include <thread>

#include "log_test_support.h"
#include "platform/core/log.h"
#include "shell/app_config.h"

namespace {

namespace fs = std::filesystem;
using logtest::ReadAllText;
using logtest::TempDir;

// Matches a bracketed time with milliseconds, such as [09:05:07:042], which is 14 characters long.
const std::string kTime = R"(\[\d\d:\d\d:\d\d:\d\d\d\])";

// Drops the newlines but keeps the tabs that end log entries: "a\t\nb\t\n" gives "a\t" and "b\t".
// Text after the last newline is left out.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    return lines;
}

class LoggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Log::SetConsoleLevel(static_cast<int>(platform::LogType::Exception) + 1);
        logtest::InstallSettings(m_Dir.path());
    }
    void TearDown() override {
        // Some tests leave the log open, so it is closed here, while the settings it was opened
        // with are still current.
        Logger::Close();
        platform::Settings::SetCurrent(nullptr);
        platform::Log::SetConsoleLevel(static_cast<int>(platform::LogType::Warning));
    }
    // Opens, runs the action, closes and returns the decrypted file.
    std::string LogAndRead(const std::function<void()>& action) {
        Logger::Open();
        // The path is taken while the log is open and kept, since the file is read after Close.
        const auto file = Logger::CurrentFilePath();
        EXPECT_FALSE(file.empty());
        action();
        // Closing comes before reading because a pending repeat count is written only when the log
        // closes or a different line arrives.
        Logger::Close();
        return ReadAllText(file);
    }

    TempDir m_Dir{"logger"};
};

TEST_F(LoggerTest, EachOperationWritesItsLineFormat) {
    struct Case {
        const char* name;
        std::function<void()> action;
        std::string pattern;  // the whole file, as a regex
    } cases[] = {
        {"Info", [] { Logger::Info("hello 世界"); }, kTime + "\\[INFO\\]hello 世界\t\n"},
        {"InfoFormat", [] { Logger::InfoFormat("{0}+{1}={2:D3}", 1, 2, 3); },
         kTime + "\\[INFO\\]1\\+2=003\t\n"},
        {"Info of a number", [] { Logger::Info(42); }, kTime + "\\[INFO\\]42\t\n"},
        {"Warning", [] { Logger::Warning("careful"); }, kTime + "\\[WARNING\\]careful\t\n"},
        {"WarningFormat", [] { Logger::WarningFormat("x={0}", "y"); }, kTime + "\\[WARNING\\]x=y\t\n"},
        // The stack trace follows on the next line(s), closed by a tab.
        {"Error", [] { Logger::Error("boom"); }, kTime + "\\[ERROR\\]boom\t\n[^\\[\n][^\n]*\n(.*\n)*.*\t\n"},
        {"ErrorFormat", [] { Logger::ErrorFormat("bad {0}", 7); },
         kTime + "\\[ERROR\\]bad 7\t\n[^\\[\n][^\n]*\n(.*\n)*.*\t\n"},
        {"engine error", [] { platform::Log::Write(platform::LogType::Error, "e", "at A\nat B"); },
         kTime + "\\[ERROR\\]e\t\nat A\nat B\t\n"},
        {"engine assert", [] { platform::Log::Write(platform::LogType::Assert, "a", "at C"); },
         kTime + "\\[ASSERT\\]a\t\nat C\t\n"},
        {"engine exception", [] { platform::Log::Exception("x", "at D"); },
         kTime + "\\[EXCEPTION\\]x\t\nat D\t\n"},
        {"engine warning from a worker thread",
         [] { std::thread([] { platform::Log::Warning("w"); }).join(); }, kTime + "\\[WARNING\\]w\t\n"},
        {"Debug never reaches the file",
         [] {
             Logger::Debug("quiet");
             Logger::DebugFormat("q {0}", 1);
         },
         ""},
        {"plain engine log never reaches the file", [] { platform::Log::Info("plain"); }, ""},
    };
    // Each case starts the log anew. Starts within one second replace the same file and later ones
    // get a new name, so the pattern can cover the whole file. A file without records reads as an
    // empty string, which is what the cases expecting "" match.
    for (const auto& c : cases) {
        const auto text = LogAndRead(c.action);
        EXPECT_TRUE(std::regex_match(text, std::regex(c.pattern))) << c.name << ":\n" << text;
    }
}

TEST_F(LoggerTest, ErrorStackTraceIsOnTheNextLine) {
    const auto lines = SplitLines(LogAndRead([] {
        Logger::Info("before");
        Logger::Error("boom");
        Logger::Info("after");
    }));
    // Four is the minimum: "before", "boom", at least one line of stack trace, and "after".
    ASSERT_GE(lines.size(), 4u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(kTime + "\\[INFO\\]before\t")));
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(kTime + "\\[ERROR\\]boom\t")));
    EXPECT_FALSE(lines[2].empty());
    EXPECT_NE(lines[2][0], '[');
    // The last line is "after", so the one before it is the end of the trace, however many lines
    // the trace has.
    EXPECT_EQ(lines[lines.size() - 2].back(), '\t');  // the trace ends with the tab
    EXPECT_TRUE(std::regex_match(lines.back(), std::regex(kTime + "\\[INFO\\]after\t")));
}

TEST_F(LoggerTest, LinesBeforeOpenAndAfterCloseStayOutOfTheFile) {
    Logger::Info("before open");
    Logger::Warning("warning before open");
    // The pattern covers the whole file, so either of the two earlier lines turning up in it would
    // fail the match.
    const auto text = LogAndRead([] { Logger::Info("first"); });
    EXPECT_TRUE(std::regex_match(text, std::regex(kTime + "\\[INFO\\]first\t\n"))) << text;

    // After Close the hook is gone and nothing more is written.
    Logger::Open();
    const auto file = Logger::CurrentFilePath();
    Logger::Info("kept");
    Logger::Close();
    Logger::Info("after close");
    platform::Log::Error("engine error after close");
    EXPECT_EQ(ReadAllText(file).find("after close"), std::string::npos);
    EXPECT_EQ(ReadAllText(file).find("engine error"), std::string::npos);
}

// A flood of one error is written once, then as a count when something else is said (or the log closes).
TEST_F(LoggerTest, RepeatedIdenticalLinesAreCounted) {
    const auto text = LogAndRead([] {
        // The first error is written in full and the other 9999 are only counted. The info line
        // forces that count out; the three warnings later give one line and a count of 2, which
        // Close writes.
        for (int i = 0; i < 10000; ++i) platform::Log::Error("frame 104 cannot be decoded");
        Logger::Info("between");
        for (int i = 0; i < 3; ++i) Logger::Warning("slow frame");
    });
    const auto lines = SplitLines(text);
    std::vector<std::string> heads;  // the lines that are not a stack trace
    // Cutting after the first bracket removes the time, which varies:
    // "[12:00:00:000][INFO]between\t" becomes "[INFO]between\t". Trace lines do not start with a
    // bracket and are skipped.
    for (const auto& l : lines)
        if (!l.empty() && l[0] == '[') heads.push_back(l.substr(l.find(']') + 1));
    EXPECT_EQ(heads, (std::vector<std::string>{"[ERROR]frame 104 cannot be decoded\t",
                                               "[ERROR]repeated 9999 times\t", "[INFO]between\t",
                                               "[WARNING]slow frame\t", "[WARNING]repeated 2 times\t"}));
    EXPECT_LT(text.size(), 20000u) << "one stack trace, not ten thousand";
}

// The files of one day hold at most the configured bytes; the first line over says the rest is dropped.
TEST_F(LoggerTest, FilesOfADayAreCappedInSize) {
    // Current gives read-only access, but the object was created non-const by InstallSettings, so
    // changing it through the cast is well defined. The limit is set before Open.
    auto settings = std::const_pointer_cast<platform::Settings>(platform::Settings::Current());
    settings->Set(std::string(Logger::kDayLimitSetting), 8192);
    Logger::Open();
    const auto file = Logger::CurrentFilePath();
    // Each of these lines is 28 to 31 bytes of text, padded to 32 and preceded by a 16-byte IV, so
    // 48 bytes in the file. About 170 fit into 8192 bytes, and 2000 are far over the limit.
    for (int i = 0; i < 2000; ++i) Logger::Info("line " + std::to_string(i));
    Logger::Close();
    // The 256 bytes of slack leave room for the notice, which is itself written once the limit is
    // reached.
    EXPECT_LE(fs::file_size(file), 8192u + 256u);
    const std::string text = ReadAllText(file);
    EXPECT_NE(text.find("line 0\t"), std::string::npos);
    EXPECT_EQ(text.find("line 1999\t"), std::string::npos);
    const std::string notice = "further lines of today are dropped";
    ASSERT_NE(text.find(notice), std::string::npos);
    // The first and the last occurrence being at the same place means there is just one.
    EXPECT_EQ(text.find(notice), text.rfind(notice)) << "said once";

    // A second start on the same day counts what the first wrote.
    Logger::Open();
    const auto second = Logger::CurrentFilePath();
    Logger::Info("next start");
    Logger::Close();
    // When both starts fall in the same second they share a name and the second replaces the first
    // file, so its bytes no longer count. The check therefore applies only when the names differ.
    if (second != file) {
        EXPECT_EQ(ReadAllText(second).find("next start"), std::string::npos);
    }
}

TEST_F(LoggerTest, FileIsNamedByStartTimeAndASecondStartInTheSameSecondReplacesIt) {
    // Two starts can fall on either side of a second boundary and get different names. Such an
    // attempt proves nothing about replacement, so it is repeated up to five times.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Whole seconds are taken before and after both starts, because the file name holds no
        // finer time and must fall between them.
        const auto before = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
        Logger::Open();
        const auto first = Logger::CurrentFilePath();
        Logger::Info("first start");
        Logger::Close();
        Logger::Open();
        const auto second = Logger::CurrentFilePath();
        Logger::Info("second start");
        Logger::Close();
        const auto after = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());

        EXPECT_EQ(first.parent_path(), m_Dir.path() / "Logs");
        std::tm tm{};
        std::istringstream name(first.filename().string());
        name >> std::get_time(&tm, "%Y_%m_%d_%H_%M_%S");
        ASSERT_FALSE(name.fail()) << first;
        EXPECT_TRUE(std::regex_match(first.filename().string(), std::regex(R"(\d{4}(_\d\d){5}\.log)")));
        // get_time does not fill in daylight saving. Minus one makes mktime work it out from the
        // local time zone; zero would put the stamp an hour off in summer where clocks change.
        tm.tm_isdst = -1;
        const auto stamped = std::mktime(&tm);
        EXPECT_GE(stamped, before);
        EXPECT_LE(stamped, after);
        // The name and time checks above have already run for this attempt; only the replacement
        // check needs equal names.
        if (first != second) continue;  // crossed a second boundary; try again
        const auto text = ReadAllText(second);
        EXPECT_EQ(text.find("first start"), std::string::npos);
        EXPECT_NE(text.find("second start"), std::string::npos);
        return;
    }
    FAIL() << "never managed two starts within one second";
}

TEST_F(LoggerTest, LogFileIsPrivateWhateverTheUmask) {
    // With an umask of 0 the system removes no permission bits, so the result shows what the
    // logger itself asks for. The umask belongs to the whole process and is put back right after
    // Open.
    const mode_t old = umask(0);
    Logger::Open();
    umask(old);
    const auto file = Logger::CurrentFilePath();
    ASSERT_FALSE(file.empty());
    // The comparison is exact: owner read and write must be present, and group, others and execute
    // must be absent.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(LoggerTest, OpenPurgesFilesSevenWholeDaysOld) {
    using namespace std::chrono_literals;
    const auto logs = m_Dir.path() / "Logs";
    // The folder is made here because the old files must be in place before Open runs its purge.
    fs::create_directories(logs);
    // The last case has an old date in its name but a fresh write time and must stay, so the age
    // comes from the write time and not from the name.
    struct Case {
        const char* name;
        const char* file;
        fs::file_time_type::duration age;
        bool deleted;
    } cases[] = {
        {"exactly 7 days", "2024_01_01_00_00_00.log", 7 * 24h, true},
        {"6 days 23 hours", "2024_01_02_00_00_00.log", 6 * 24h + 23h, false},
        {"30 days, any name", "notes.txt", 30 * 24h, true},
        {"fresh", "2024_01_03_00_00_00.log", 0h, false},
    };
    // The time is taken before Open, so the file of exactly 7 days is at least that old when the
    // purge looks at it, while the one an hour younger has ample margin.
    const auto now = fs::file_time_type::clock::now();
    for (const auto& c : cases) {
        std::ofstream(logs / c.file) << "x";
        fs::last_write_time(logs / c.file, now - c.age);
    }
    Logger::Open();
    for (const auto& c : cases) EXPECT_EQ(!fs::exists(logs / c.file), c.deleted) << c.name;
}

TEST_F(LoggerTest, EveryFlushIsOneRecordOfIvAndCiphertext) {
    Logger::Open();
    const auto file = Logger::CurrentFilePath();
    // The number makes each line different; identical lines would be folded into a repeat count
    // and give fewer records.
    for (int i = 0; i < 5; ++i) Logger::InfoFormat("line {0}", i);
    Logger::Close();
    std::vector<std::string> records;
    // Records have no length field, so the reader finds each end by trial decryption. Five lines
    // giving five records shows that lines are not gathered into one encrypted block.
    ASSERT_TRUE(logtest::ReadRecords(file, records));
    ASSERT_EQ(records.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(
            std::regex_match(records[i], std::regex(kTime + "\\[INFO\\]line " + std::to_string(i) + "\t\n")));
}

TEST_F(LoggerTest, BadSecretKeyMeansNoFileAndTheKeyIsNotReported) {
    // The letter c is a valid hex digit, so the key is wrong only in its length: 63 characters
    // against the 64 of the good one.
    const std::string badKey(63, 'c');
    logtest::InstallSettings(m_Dir.path(), badKey);
    std::vector<std::string> messages;
    std::mutex mutex;
    const auto hook = platform::Log::AddHook([&](std::string_view m, std::string_view, platform::LogType) {
        std::lock_guard lock(mutex);
        // The message is copied because the view is only borrowed for the duration of the hook
        // call.
        messages.emplace_back(m);
    });
    Logger::Open();
    Logger::Info("goes nowhere");
    // The hook refers to local variables of this test, so it is removed before they are read
    // without the lock and go out of scope.
    platform::Log::RemoveHook(hook);
    EXPECT_FALSE(Logger::IsOpen());
    bool reported = false;
    for (const auto& m : messages) {
        EXPECT_EQ(m.find(badKey), std::string::npos) << m;
        reported = reported || m.find("SECRET_KEY") != std::string::npos;
    }
    EXPECT_TRUE(reported);
    // The folder itself may or may not exist after the failed Open; what matters is that no file
    // is in it.
    EXPECT_FALSE(fs::exists(m_Dir.path() / "Logs") && !fs::is_empty(m_Dir.path() / "Logs"));
}

TEST(LoggerFormat, CompositeFormatting) {
    // In D4 the sign is not counted among the four digits, so -7 gives "-0007". F0 turns 2.5 into
    // "2", rounding the tie to the even digit. In "{{{0}}}" the outer pairs become single braces
    // around the value, giving "{1}". Placeholders that cannot be filled stay in the text
    // unchanged.
    struct Case {
        const char* name;
        std::string actual;
        const char* expected;
    } cases[] = {
        {"positional", FormatComposite("{1} {0} {1}", {"a", "b"}), "b a b"},
        {"right align", FormatComposite("[{0,5}]", {42}), "[   42]"},
        {"left align", FormatComposite("[{0,-5}]", {"ab"}), "[ab   ]"},
        {"decimal width", FormatComposite("{0:D4}", {-7}), "-0007"},
        {"hex", FormatComposite("{0:X}/{0:x4}", {255}), "FF/00ff"},
        {"fixed", FormatComposite("{0:F2} {1:F0}", {3.14159, 2.5f}), "3.14 2"},
        {"default double", FormatComposite("{0}", {0.1}), "0.1"},
        {"bool", FormatComposite("{0}", {true}), "True"},
        {"escaped braces", FormatComposite("{{{0}}}", {1}), "{1}"},
        {"out of range kept", FormatComposite("{0} {3}", {1}), "1 {3}"},
        {"malformed kept", FormatComposite("{x} {0", {1}), "{x} {0"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
}

}  // namespace
