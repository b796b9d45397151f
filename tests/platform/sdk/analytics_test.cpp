// The analytics queue and the crash report against the development server's collector: batches, a failing
// collector, the bound, kill -9 of the client at random moments, and crash files uploaded on the next start.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "gameshell-devserver/cdn_server.h"
#include "platform/core/world.h"
#include "platform/http/http_client.h"
#include "platform/sdk/analytics.h"
#include "platform/sdk/crash_report.h"
#include "platform/settings/settings.h"
#include "support/log_capture.h"
#include "tests/shell/log_test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::LogCapture;

// Without GS_BINARY_DIR the client is looked for below the working directory, so a run outside the
// build has to set the variable.
std::string ClientPath() {
    const char* bin = std::getenv("GS_BINARY_DIR");
    return std::string(bin ? bin : ".") + "/tests/platform/sdk/sdk_queue_client";
}

// A child process whose stdout is read line by line.
struct Child {
    pid_t pid = -1;
    FILE* out = nullptr;
    // The child gets the pipe's write end as its stdout and is then replaced by the program in
    // args[0]. If pipe fails, out stays null and Line gives empty texts. There is no destructor to
    // end the process, so a test has to finish a child with Wait or Kill.
    explicit Child(const std::vector<std::string>& args) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid = ::fork();
        if (pid == 0) {
            ::dup2(fds[1], 1);
            ::close(fds[0]);
            // execv wants an array of pointers closed by a null. The pointers lead into args,
            // which the forked process holds its own copy of until the program is replaced.
            std::vector<char*> argv;
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        // The parent has closed its own copy of the write end by now. While one stayed open here,
        // reading would block after the child's death instead of reporting end of file.
        out = ::fdopen(fds[0], "r");
    }
    // Blocks until the child has printed a line or its stdout is closed. End of file gives an
    // empty text, so a client that died early fails a comparison with "queued" or "done" instead
    // of hanging the test.
    std::string Line() {
        char buffer[256];
        if (!out || !std::fgets(buffer, sizeof buffer, out)) return {};
        std::string s(buffer);
        if (!s.empty() && s.back() == '\n') s.pop_back();
        return s;
    }
    // Returns the raw wait status, not the exit code. A clean exit with code 0 is status 0;
    // anything else has to be taken apart with WIFEXITED, WIFSIGNALED and their companions.
    int Wait() {
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (out) std::fclose(out);
        out = nullptr;
        return status;
    }
    // SIGKILL cannot be caught, so the client gets no chance to flush or clean up. The Wait that
    // follows reaps the process, so it is gone before the next client opens the same folder.
    void Kill() {
        ::kill(pid, SIGKILL);
        Wait();
    }
};

// Members are built in the order written and destroyed in reverse: the server takes cdnRoot's
// path, so the folder has to come before it and outlive it.
struct CollectorFixture : ::testing::Test {
    logtest::TempDir dir{"analytics"};
    logtest::TempDir cdnRoot{"collector"};
    devserver::CdnServer server{devserver::CdnServerOptions{cdnRoot.path(), {}, {}}};
    std::shared_ptr<platform::Settings> settings = std::make_shared<platform::Settings>();
    platform::World world;

    void SetUp() override {
        // Port 0 lets the system pick a free port. The address is known only from here on, which
        // is why Url asks the running server for it.
        server.Start("127.0.0.1", 0);
        settings->SetPersistentDataDir(dir.path() / "data");
        // Five events to a request makes request counts predictable: 12 events go out as 5, 5 and
        // 2.
        settings->Set("sdk.analytics.batch", 5);
        settings->Set("sdk.analytics.flush_seconds", 0);
        platform::Settings::SetCurrent(settings);
        world.SetClock(platform::ClockMode::Virtual);
        world.Start();
    }
    void TearDown() override {
        // The senders are reset and open requests cancelled before the server stops, so that
        // nothing is still talking to it when it goes away.
        platform::Analytics::Reset();
        platform::CrashReport::Reset();
        platform::HttpClient::Shared().CancelAll();
        server.Stop();
    }
    std::string Url(const char* path) const { return server.BaseUrl() + path; }
    // The condition is checked before the first frame, so one that already holds costs no step.
    // The deadline runs on the real clock because the world's clock is virtual, and the short
    // sleep gives network threads time to work between frames. False means the time ran out.
    bool StepUntil(const std::function<bool()>& cond, std::chrono::milliseconds timeout = 20s) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (!cond()) {
            if (std::chrono::steady_clock::now() > end) return false;
            world.Step();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    // A set folds repeated numbers together, so a test compares its size or content along with the
    // plain event count to tell missing events from repeated ones.
    std::set<int> RecordedNumbers() {
        std::set<int> n;
        for (const auto& e : server.Collector().events) n.insert(e["properties"]["n"].get<int>());
        return n;
    }
    // Looks the path up with count first, since a path that was never requested should read as 0
    // requests.
    int Requests(const std::string& path) {
        auto stats = server.Stats();
        return stats.count(path) ? stats[path].requests : 0;
    }
    void FailNext(const char* path, int times, int delayMs = 0) {
        devserver::FaultRule rule;
        rule.path = path;
        rule.fail = times;
        rule.delayMs = delayMs;
        server.Faults().Set({rule});
    }
};

TEST_F(CollectorFixture, EventsReachTheCollectorInBatchesEvenThroughFailures) {
    settings->Set("sdk.analytics.url", Url("/collector/analytics"));
    FailNext("/collector/analytics", 2);
    LogCapture log;
    platform::Analytics::Start("0000000000000000000000d0", "TapTap");
    for (int i = 0; i < 12; ++i)
        platform::Analytics::Track("test_event", {{"n", i}, {"label", "第" + std::to_string(i)}});
    // The collector is looked at only once the queue is empty and no request is under way; earlier
    // counts would depend on timing.
    ASSERT_TRUE(
        StepUntil([] { return platform::Analytics::queuedCount() == 0 && !platform::Analytics::sending(); }));
    const auto collected = server.Collector();
    ASSERT_EQ(collected.events.size(), 12u);
    // The two refused requests recorded nothing, so sending the same events again does not count
    // as a duplicate.
    EXPECT_EQ(collected.duplicates, 0);
    EXPECT_EQ(RecordedNumbers().size(), 12u);
    EXPECT_EQ(collected.events[0]["event"], "test_event");
    EXPECT_EQ(Requests("/collector/analytics"), 2 + 3) << "two refused, then batches of 5, 5 and 2";
    // Both warnings speak of 5 events: a refused batch goes back whole and is tried again at the
    // same size.
    EXPECT_EQ(log.Count(platform::LogType::Warning, "Analytics: sending 5 events failed"), 2);
}

TEST_F(CollectorFixture, QueueIsBoundedAndDropsTheOldest) {
    settings->Set("sdk.analytics.max_events", 10);
    LogCapture log;
    platform::Analytics::Start("0000000000000000000000d0",
                               "TapTap");  // no collector: everything stays queued
    for (int i = 0; i < 25; ++i) platform::Analytics::Track("test_event", {{"n", i}});
    EXPECT_EQ(platform::Analytics::queuedCount(), 10u);
    // The first 10 events fit. Each of the 15 after them pushes out one, which makes 15 warnings
    // of one event, not one warning of 15.
    EXPECT_EQ(log.Count(platform::LogType::Warning, "Analytics: queue full, dropped 1 oldest events"), 15);
    // The newest ten are what a later run sends.
    platform::Analytics::Reset();
    // Reset ended the first run, but its events are still in the data folder. The address has to
    // be set before the second Start, which picks them up and sends them.
    settings->Set("sdk.analytics.url", Url("/collector/analytics"));
    platform::Analytics::Start("0000000000000000000000d0", "TapTap");
    ASSERT_TRUE(
        StepUntil([] { return platform::Analytics::queuedCount() == 0 && !platform::Analytics::sending(); }));
    // Of 0 to 24 the oldest 15 were dropped, leaving 15 to 24.
    std::set<int> expected;
    for (int i = 15; i < 25; ++i) expected.insert(i);
    EXPECT_EQ(RecordedNumbers(), expected);
}

TEST_F(CollectorFixture, QueueSurvivesKillNineWithoutCorruptionOrDoubleRecords) {
    const std::string data = (dir.path() / "killed").string();
    const std::string url = Url("/collector/analytics");
    // The fixed seed repeats the same waits in each run, though where a kill lands still depends
    // on scheduling.
    std::mt19937 random(20261224);
    int kills = 0;
    // Slow answers, so kills land before, during and after the collector's answer.
    devserver::FaultRule slow;
    slow.path = "/collector/analytics";
    slow.delayMs = 40;
    server.Faults().Set({slow});
    {
        Child first({ClientPath(), "analytics", data, url, "200"});
        // The client prints this after its last Track call, so all 200 events are in the queue
        // before the kill. Without this wait, a missing number could simply be an event that was
        // never queued.
        ASSERT_EQ(first.Line(), "queued");
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::uniform_int_distribution<int>(10, 120)(random)));
        first.Kill();
        ++kills;
    }
    // A count of 0 adds no events: these clients only carry on with what the killed ones before
    // them left in the folder.
    for (int round = 0; round < 8; ++round) {
        Child again({ClientPath(), "analytics", data, url, "0"});
        ASSERT_EQ(again.Line(), "queued");
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::uniform_int_distribution<int>(20, 160)(random)));
        again.Kill();
        ++kills;
    }
    // The last client is left alone. Its "empty" line and exit code 0 show that the queue drained
    // within the client's own time limit.
    Child last({ClientPath(), "analytics", data, url, "0"});
    EXPECT_EQ(last.Line(), "queued");
    EXPECT_EQ(last.Line(), "empty");
    EXPECT_EQ(last.Wait(), 0);

    std::set<int> all;
    for (int i = 0; i < 200; ++i) all.insert(i);
    // A client killed after the collector recorded a batch but before it read the answer sends
    // that batch again. The number of such repeats depends on timing, so it is printed and not
    // checked; what must hold is 200 events, one for each number.
    const auto collected = server.Collector();
    EXPECT_EQ(collected.events.size(), 200u) << "every event recorded once";
    EXPECT_EQ(RecordedNumbers(), all);
    std::cout << "[figures] analytics kill -9: " << kills << " kills, " << collected.duplicates
              << " events sent again (killed before the answer was read), recorded once\n";

    // A kill in the middle of queueing leaves whole events only.
    {
        // With no collector expected at this address, the events stay on disk. The test does not
        // wait for "queued" here, since the kill is meant to land while the 5000 events are still
        // being written.
        Child writing({ClientPath(), "analytics", data, "http://127.0.0.1:1/", "5000"});
        std::this_thread::sleep_for(30ms);
        writing.Kill();
    }
    // Points this process at the killed client's folder. No collector address is set in these
    // settings, so Start takes the files in without sending them away before they are counted.
    settings->SetPersistentDataDir(data);
    platform::Analytics::Start("0000000000000000000000d0", "TapTap");
    std::size_t files = 0;
    for (const auto& e : fs::directory_iterator(platform::Analytics::QueueDir(data))) {
        // The install id is kept in the same folder but is not an event, so it must not be
        // counted.
        if (e.path().filename() == "install_id") continue;
        // A half-written file left under another name would be caught here.
        EXPECT_EQ(e.path().extension(), ".event") << e.path();
        std::ifstream in(e.path());
        std::stringstream text;
        text << in.rdbuf();
        // With exceptions switched off, parse returns a discarded value for broken text, so the
        // failure can name the file.
        EXPECT_FALSE(nlohmann::json::parse(text.str(), nullptr, false).is_discarded()) << e.path();
        ++files;
    }
    // The queue must have taken in exactly the files on disk, with none skipped or counted twice.
    EXPECT_EQ(files, platform::Analytics::queuedCount());
}

TEST_F(CollectorFixture, CrashesAreRecordedAndUploadedOnTheNextStart) {
    const std::string data = (dir.path() / "crashing").string();
    const std::string url = Url("/collector/crash");
    {
        // The empty address means the report is written to the folder and stays there. All the
        // clients in this test share that folder, so later runs find it.
        Child script({ClientPath(), "crash", data, "", "script"});
        EXPECT_EQ(script.Line(), "done");
        EXPECT_EQ(script.Wait(), 0);
    }
    {
        Child segv({ClientPath(), "crash", data, "", "signal"});
        const int status = segv.Wait();
        // The signal still ends the process: by the signal, or through a sanitizer's report handed it on.
        EXPECT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0)) << status;
    }
    EXPECT_TRUE(server.Collector().crashes.empty()) << "nothing is sent without a collector";
    FailNext("/collector/crash", 1);
    for (int run = 0; run < 2; ++run) {  // the first upload of one report is refused and kept
        // Kind "none" adds no report of its own, so the total stays at the two made above. What
        // the first run could not deliver is left for the second.
        Child next({ClientPath(), "crash", data, url, "none"});
        EXPECT_EQ(next.Line(), "done");
        EXPECT_EQ(next.Wait(), 0);
    }
    const auto crashes = server.Collector().crashes;
    ASSERT_EQ(crashes.size(), 2u);
    std::set<std::string> kinds;
    for (const auto& c : crashes) {
        kinds.insert(c["kind"].get<std::string>());
        EXPECT_EQ(c["app_id"], "00000000d0");
        if (c["kind"] == "signal") {
            EXPECT_EQ(c["signal"], SIGSEGV);
        } else {
            // This is the exact text the client logs in its script mode, so the report has to
            // carry the logged line unshortened.
            EXPECT_EQ(c["message"], "LuaSystem::Update Exception main.lua:3: attempt to index a nil value");
        }
    }
    EXPECT_EQ(kinds, (std::set<std::string>{"script", "signal"}));
    EXPECT_TRUE(fs::is_empty(platform::CrashReport::CrashDir(data))) << "uploaded reports are removed";
}

}  // namespace
