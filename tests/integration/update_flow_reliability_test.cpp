// An update must never leave a broken install: downloads cut by the server at ten points resume to verified
// bundles without fetching completed ones again, a bundle with the wrong bytes is never used, and a
// catalog that fails, by a server error or by its text, takes the failure path with its dialog and a retry.
#include <iostream>
#include <optional>

#include "update_flow_support.h"

namespace {

using namespace update_flow;
using content_shell_test::LogCapture;
using platform::LogType;

int Count(const LogCapture& log, const std::string& text) {
    return log.CountMessage(text);
}

int FailureCount() {
    return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
}

const std::vector<std::pair<std::string, std::size_t>> kExtra = {
    {"big1.zip", 600 * 1024}, {"big2.zip", 400 * 1024}, {"small.zip", 20 * 1024}};

TEST_F(UpdateFlowTest, ServerCutsAtTenPointsResume) {
    int survived = 0;
    std::int64_t twice = 0;
    for (int point = 1; point <= 10; ++point) {
        SCOPED_TRACE("cut at " + std::to_string(point) + "/11 of each large bundle");
        const int failures = FailureCount();
        TearDown();
        SetUp();
        Publish("1.0.1", kExtra);
        for (const char* big : {"big1.zip", "big2.zip"})
            cdn->Faults().Add(devserver::FaultRule{
                .path = BundlePath(big), .times = 1, .cutAfter = BundleSize(big) * point / 11});
        autoConfirm = true;
        LogCapture log;
        StartClient();
        ASSERT_TRUE(RunToStart());
        EXPECT_EQ(Count(log, "更新失败"), 1) << "the cut failed the first download";
        EXPECT_EQ(Count(log, "更新成功"), 1);
        EXPECT_TRUE(AllVerified(CacheDir(), ContentDir() / "catalog_1.0.1.json"));
        for (const char* done : {"small.zip", "lua_1.0.1.zip"}) {
            EXPECT_EQ(Served(BundlePath(done)).requests, 1) << done << " was fetched again";
            EXPECT_EQ(Served(BundlePath(done)).bytes, BundleSize(done)) << done;
        }
        for (const char* big : {"big1.zip", "big2.zip"}) {
            const auto served = Served(BundlePath(big));
            EXPECT_EQ(served.requests, 2) << big;
            // Resumed from the kept part: every byte is served once, a restart after the cut serves more.
            EXPECT_EQ(served.bytes - BundleSize(big), 0) << big << ": bytes downloaded twice";
            twice += served.bytes - BundleSize(big);
        }
        survived += FailureCount() == failures;
    }
    std::cout << "[figures] server cuts: " << survived << "/10 interruptions survived, " << twice
              << " bytes downloaded twice\n";
    RecordProperty("interruptions_survived", survived);
    RecordProperty("bytes_downloaded_twice", static_cast<int>(twice));
}

TEST_F(UpdateFlowTest, WrongBytesAreNeverUsed) {
    Publish("1.0.1", {{"news.zip", 64 * 1024}});
    cdn->Faults().Add(devserver::FaultRule{.path = BundlePath("news.zip"), .times = 1, .wrongBytes = true});
    LogCapture log;
    StartClient();
    ASSERT_TRUE(WaitForDialog());
    ASSERT_TRUE(Confirm());
    ASSERT_TRUE(RunUntil([&] { return log.Has(LogType::Error, "更新失败"); }));
    ASSERT_TRUE(WaitForDialog());
    EXPECT_EQ(DialogText(), "更新失败\n是否尝试重新更新？");
    const auto bundles = PublishedBundles(ContentDir() / "catalog_1.0.1.json");
    platform::BundleCache cache(CacheDir());
    for (const auto& b : bundles)
        if (b->PrimaryKey == "news.zip") {
            EXPECT_FALSE(cache.IsCached(*b)) << "the wrong bytes were kept";
        }
    EXPECT_EQ(Served(BundlePath("news.zip")).bytes, BundleSize("news.zip")) << "the whole file was served";

    ASSERT_TRUE(Confirm());
    ASSERT_TRUE(WaitForDialog());
    ASSERT_TRUE(Confirm());
    ASSERT_TRUE(RunToStart());
    EXPECT_TRUE(AllVerified(CacheDir(), ContentDir() / "catalog_1.0.1.json"));
    EXPECT_EQ(Served(BundlePath("lua_1.0.1.zip")).requests, 1);
}

// However the catalog fails, the update shows its failure dialog and confirming asks for the catalog (and
// only the catalog) again: after a server error the retry goes on to the download, a malformed catalog
// fails again.
TEST_F(UpdateFlowTest, CatalogFailuresTakeTheFailurePathAndRetry) {
    const std::string hash(64, 'a');
    struct Case {
        const char* row;
        std::optional<std::string>
            text;  // served in its place; none: the published one, after one server error
    } cases[] = {
        {"server error, then the catalog", std::nullopt},
        {"not JSON", "{not json"},
        {"number too large", R"({"format":1,"version":"1.0.1","bundles":[{"name":"a.zip","size":1e999}]})"},
        {"truncated", R"({"format":1,"version":"1.0.1","bundles":[{"name":"a.zip","si)"},
        {"unknown format", R"({"format":99,"version":"1.0.1","bundles":[],"locations":[]})"},
        {"bundle name leaving the cache",
         R"({"format":1,"version":"1.0.1","bundles":[{"name":"../../escape.zip",
            "size":10,"sha256":")" +
             hash + R"("}],"locations":[]})"},
        {"absolute bundle name", R"({"format":1,"version":"1.0.1","bundles":[{"name":"/tmp/escape.zip",
            "size":10,"sha256":")" + hash +
                                     R"("}],"locations":[]})"},
        {"hash of the wrong form", R"({"format":1,"version":"1.0.1","bundles":[{"name":"a.zip","size":10,
            "sha256":"xyz"}],"locations":[]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        TearDown();
        SetUp();
        const std::string catalog = "/" + ContentPath() + "/catalog_1.0.1.json";
        if (c.text) {
            content_shell_test::WriteFile(ContentDir() / "version_1.0.txt", "1.0.1");
            content_shell_test::WriteFile(ContentDir() / "catalog_1.0.1.json", *c.text);
        } else {
            Publish("1.0.1");
            cdn->Faults().Add(devserver::FaultRule{.path = catalog, .fail = 1});
        }
        LogCapture log;
        StartClient();
        ASSERT_TRUE(WaitForDialog());
        EXPECT_TRUE(log.Has(LogType::Error, "更新目录失败"));
        EXPECT_EQ(DialogText(), "更新失败\n是否尝试重新更新？");
        EXPECT_EQ(ActiveNote(), 0);
        EXPECT_EQ(Scene()->uiState(), UpdateSceneUIState::ShowBtn);
        EXPECT_FALSE(fs::exists(tmp / "escape.zip"));

        ASSERT_TRUE(Confirm());
        EXPECT_FALSE(DialogShown());
        ASSERT_TRUE(WaitForDialog());
        EXPECT_EQ(Served(catalog).requests, 2);
        EXPECT_EQ(Served("/" + ContentPath() + "/version_1.0.txt").requests, 1)
            << "the version is not asked again";
        if (c.text) {
            EXPECT_EQ(DialogText(), "更新失败\n是否尝试重新更新？");
        } else {
            EXPECT_EQ(DialogText().rfind("检测到更新资源", 0), 0u) << DialogText();
            ASSERT_TRUE(Confirm());
            ASSERT_TRUE(RunToStart());
        }
    }
}

}  // namespace
