// The client process killed in the middle of an update and started again, at ten points of the download:
// the second run resumes, ends with every bundle verified and fetches no completed bundle again.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <iostream>

#include "integration/update_flow_support.h"

namespace {

using namespace update_flow;

class RestartTest : public UpdateFlowTest {
protected:
    // Starts the client program; returns its process id.
    pid_t Launch() {
        const char* bin = std::getenv("GS_BINARY_DIR");
        const std::string program = std::string(bin ? bin : ".") + "/tests/integration/update_flow_client";
        const fs::path settings = tmp / "settings.json";
        if (!fs::exists(settings)) {
            auto s = MakeSettings();
            content_shell_test::WriteFile(settings, s->Json().dump());
        }
        const pid_t pid = fork();
        if (pid == 0) {
            execl(program.c_str(), program.c_str(), app.c_str(), data.c_str(), cdn->BaseUrl().c_str(),
                  settings.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        return pid;
    }
    // Exit code, or -1 when it does not end within the time.
    static int WaitExit(pid_t pid, int seconds) {
        for (int i = 0; i < seconds * 100; ++i) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -1;
    }
};

const std::vector<std::pair<std::string, std::size_t>> kExtra = {
    {"big1.zip", 600 * 1024}, {"big2.zip", 400 * 1024}, {"small.zip", 20 * 1024}};

TEST_F(RestartTest, KilledAtTenPointsAndStartedAgain) {
    int survived = 0;
    std::int64_t twice = 0;
    for (int point = 1; point <= 10; ++point) {
        SCOPED_TRACE("killed at " + std::to_string(point) + "/11 of each large bundle");
        TearDown();
        SetUp();
        fs::remove(tmp / "settings.json");
        Publish("1.0.1", kExtra);
        // The large bundles stop at the point, long enough for the process to be killed there.
        std::map<std::string, std::int64_t> stop;
        for (const char* big : {"big1.zip", "big2.zip"}) {
            stop[big] = BundleSize(big) * point / 11;
            cdn->Faults().Add(devserver::FaultRule{
                .path = BundlePath(big), .times = 1, .stallAfter = stop[big], .stallMs = 20000});
        }
        const pid_t first = Launch();
        bool atPoint = false;
        for (int i = 0; i < 2000 && !atPoint; ++i) {
            atPoint = Served(BundlePath("small.zip")).bytes == BundleSize("small.zip");
            for (const auto& [name, at] : stop) atPoint = atPoint && Served(BundlePath(name)).bytes >= at;
            if (!atPoint) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(atPoint) << "the first run did not reach the point";
        // Killed once the small bundles are in and the partial files hold what the server sent (or after a
        // second regardless).
        platform::BundleCache cache(CacheDir());
        const auto bundles = PublishedBundles(ContentDir() / "catalog_1.0.1.json");
        for (int i = 0; i < 300; ++i) {
            bool written = true;
            for (const auto& b : bundles) {
                auto it = stop.find(b->PrimaryKey);
                written = written &&
                          (it == stop.end() ? cache.IsCached(*b)
                                            : static_cast<std::int64_t>(cache.PartialSize(*b)) >= it->second);
            }
            if (written) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(first, SIGKILL);
        int status = 0;
        waitpid(first, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_FALSE(fs::exists(data / "reached_start"));
        // What the dead process left: bundles in the cache, and partial files.
        struct Left {
            bool cached;
            std::int64_t partial;
            devserver::PathStats served;
        };
        std::map<std::string, Left> left;
        for (const auto& b : bundles)
            left[b->PrimaryKey] = {cache.IsCached(*b), static_cast<std::int64_t>(cache.PartialSize(*b)),
                                   Served(BundlePath(b->PrimaryKey))};
        for (const char* done : {"small.zip", "lua_1.0.1.zip"}) EXPECT_TRUE(left[done].cached) << done;

        cdn->Faults().Clear();
        const pid_t second = Launch();
        ASSERT_EQ(WaitExit(second, 60), 0) << "the second run did not reach scene Start";
        EXPECT_TRUE(AllVerified(CacheDir(), ContentDir() / "catalog_1.0.1.json"));
        for (const auto& b : bundles) {
            const Left& before = left[b->PrimaryKey];
            const auto after = Served(BundlePath(b->PrimaryKey));
            const auto size = static_cast<std::int64_t>(b->Size);
            // Bytes the second run fetched although the first had already written them.
            const std::int64_t again =
                after.bytes - before.served.bytes - (before.cached ? 0 : size - before.partial);
            if (before.cached) {
                EXPECT_EQ(after.requests, before.served.requests) << b->PrimaryKey << " was fetched again";
            }
            EXPECT_EQ(again, 0) << b->PrimaryKey << ": not resumed from what was kept";
            twice += again;
        }
        survived += !HasFailure();
    }
    std::cout << "[figures] process kills: " << survived << "/10 interruptions survived, " << twice
              << " bytes downloaded twice\n";
    RecordProperty("interruptions_survived", survived);
    RecordProperty("bytes_downloaded_twice", static_cast<int>(twice));
}

}  // namespace
