// The client process killed in the middle of an update and started again, at ten points of the download:
// the second run resumes, ends with every bundle verified and fetches no completed bundle again. The ten
// points run side by side, each with its own CDN and data folder.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <iostream>

#include "update_flow_support.h"

namespace {

using namespace update_flow;

const std::vector<std::pair<std::string, std::size_t>> kExtra = {
    {"big1.zip", 600 * 1024}, {"big2.zip", 400 * 1024}, {"small.zip", 20 * 1024}};
constexpr int kPoints = 10;

// One interruption point: a CDN publishing 1.0.1 whose large bundles stop at the point, and a data folder.
struct Point {
    int index = 0;
    fs::path root, data, settings, content;
    std::unique_ptr<devserver::CdnServer> cdn;
    std::map<std::string, std::int64_t> stop;  // large bundle -> where the first run stops
    pid_t pid = -1;

    std::string Path(const std::string& bundle) const { return "/" + ContentPath() + "/bundles/" + bundle; }
    std::int64_t Size(const std::string& bundle) const {
        return static_cast<std::int64_t>(fs::file_size(content / "bundles" / bundle));
    }
    devserver::PathStats Served(const std::string& bundle) const {
        auto stats = cdn->Stats();
        auto it = stats.find(Path(bundle));
        return it == stats.end() ? devserver::PathStats{} : it->second;
    }
};

class RestartTest : public UpdateFlowTest {
protected:
    pid_t Launch(const Point& p) {
        const char* bin = std::getenv("GS_BINARY_DIR");
        const std::string program = std::string(bin ? bin : ".") + "/tests/integration/update_flow_client";
        const pid_t pid = fork();
        if (pid == 0) {
            execl(program.c_str(), program.c_str(), app.c_str(), p.data.c_str(), p.cdn->BaseUrl().c_str(),
                  p.settings.c_str(), static_cast<char*>(nullptr));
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

TEST_F(RestartTest, KilledAtTenPointsAndStartedAgain) {
    std::vector<Point> points(kPoints);
    for (int i = 0; i < kPoints; ++i) {
        Point& p = points[static_cast<std::size_t>(i)];
        p.index = i + 1;
        p.root = tmp / ("cdn" + std::to_string(p.index));
        p.data = tmp / ("data" + std::to_string(p.index));
        p.content = p.root / ContentPath();
        content_shell_test::WriteCatalog(
            p.content / "catalog_1.0.1.json",
            content_shell_test::WriteBundles(p.content, "1.0.1", ContentOf("1.0.1", kExtra)));
        content_shell_test::WriteFile(p.content / "version_1.0.txt", "1.0.1");
        p.cdn = std::make_unique<devserver::CdnServer>(devserver::CdnServerOptions{p.root, {}, {}});
        p.cdn->Start("127.0.0.1", 0);
        // The large bundles stop at the point, long enough for the process to be killed there.
        for (const char* big : {"big1.zip", "big2.zip"}) {
            p.stop[big] = p.Size(big) * p.index / (kPoints + 1);
            p.cdn->Faults().Add(devserver::FaultRule{
                .path = p.Path(big), .times = 1, .stallAfter = p.stop[big], .stallMs = 20000});
        }
        p.settings = tmp / ("settings" + std::to_string(p.index) + ".json");
        content_shell_test::WriteFile(p.settings, MakeSettings()->Json().dump());
    }
    for (Point& p : points) p.pid = Launch(p);

    const auto bundles = PublishedBundles(points[0].content / "catalog_1.0.1.json");
    struct Left {
        bool cached;
        std::int64_t partial;
        devserver::PathStats served;
    };
    std::vector<std::map<std::string, Left>> left(kPoints);
    for (Point& p : points) {
        SCOPED_TRACE("point " + std::to_string(p.index));
        platform::BundleCache cache(p.data / "ContentCache");
        // Killed once the small bundles are in and the partial files hold what the server sent (or after
        // 20 s regardless).
        bool ready = false;
        for (int i = 0; i < 2000 && !ready; ++i) {
            ready = true;
            for (const auto& b : bundles) {
                auto it = p.stop.find(b->PrimaryKey);
                ready = ready &&
                        (it == p.stop.end() ? cache.IsCached(*b)
                                            : static_cast<std::int64_t>(cache.PartialSize(*b)) >= it->second);
            }
            if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(ready) << "the first run did not reach the point";
        kill(p.pid, SIGKILL);
        int status = 0;
        waitpid(p.pid, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status));
        EXPECT_FALSE(fs::exists(p.data / "reached_start"));
        // What the dead process left: bundles in the cache, and partial files.
        for (const auto& b : bundles)
            left[static_cast<std::size_t>(p.index - 1)][b->PrimaryKey] = {
                cache.IsCached(*b), static_cast<std::int64_t>(cache.PartialSize(*b)),
                p.Served(b->PrimaryKey)};
        p.cdn->Faults().Clear();
    }

    for (Point& p : points) p.pid = Launch(p);
    int survived = 0;
    std::int64_t twice = 0;
    for (Point& p : points) {
        SCOPED_TRACE("point " + std::to_string(p.index));
        const int failures =
            ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
        ASSERT_EQ(WaitExit(p.pid, 60), 0) << "the second run did not reach scene Start";
        EXPECT_TRUE(AllVerified(p.data / "ContentCache", p.content / "catalog_1.0.1.json"));
        for (const auto& b : bundles) {
            const Left& before = left[static_cast<std::size_t>(p.index - 1)][b->PrimaryKey];
            const auto after = p.Served(b->PrimaryKey);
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
        for (const char* done : {"small.zip", "lua_1.0.1.zip"})
            EXPECT_TRUE(left[static_cast<std::size_t>(p.index - 1)][done].cached)
                << done << " was not complete";
        survived +=
            ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() == failures;
        p.cdn->Stop();
    }
    std::cout << "[figures] process kills: " << survived << "/" << kPoints << " interruptions survived, "
              << twice << " bytes downloaded twice\n";
    RecordProperty("interruptions_survived", survived);
    RecordProperty("bytes_downloaded_twice", static_cast<int>(twice));
}

}  // namespace
