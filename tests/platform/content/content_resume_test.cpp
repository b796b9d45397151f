// Interrupted bundle downloads against the development CDN: a connection cut mid-bundle, or the process
// gone and a new one started, always ends with every bundle verified, continues from the bytes already
// on disk, and never downloads a completed bundle again.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "content_test_util.h"
#include "gameshell-devserver/cdn_server.h"
#include "platform/content/content_catalog.h"
#include "platform/content/content_hash.h"
#include "platform/content/content_system.h"
#include "platform/core/world.h"
#include "platform/http/http_client.h"

using namespace platform;
using content_test::ReadFile;
using content_test::TempDir;
using content_test::WriteFile;
namespace fs = std::filesystem;

namespace {

constexpr int kBundles = 3;
// Random bytes barely compress, so each zip stays about this large and a cut at kBundleSize - 100
// still falls inside it.
constexpr std::int64_t kBundleSize = 300 * 1024;

// Bundles whose bytes are random: a resumed file that stitched two versions together would not hash right.
ContentCatalog PublishBundles(const fs::path& cdn, unsigned seed) {
    // mt19937 gives the same sequence for the same seed on every platform, so seed 7 reproduces
    // the same payloads and another seed puts different bytes under the same names.
    std::mt19937 rng(seed);
    ContentCatalog cat;
    cat.version = "2.0.0";
    for (int i = 0; i < kBundles; ++i) {
        std::string name = "b" + std::to_string(i) + ".bundle";
        std::string bytes(kBundleSize, '\0');
        for (auto& c : bytes) c = static_cast<char>(rng());
        content_test::MakeZip(cdn / "bundles" / name, {{"data.bin", bytes}});
        std::string zip = ReadFile(cdn / "bundles" / name);
        // Size and hash are taken from the finished zip, since that is what a client downloads and
        // checks, not from data.bin.
        cat.bundles.push_back({name, zip.size(), Sha256Hex(zip), "bundles/" + name});
        cat.locations.push_back(
            {"k" + std::to_string(i), ResourceType::TextAsset, name, "data.bin", {"all"}, {}});
    }
    std::string json = cat.ToJson();
    WriteFile(cdn / "catalog_2.0.0.json", json);
    WriteFile(cdn / "catalog_2.0.0.hash", Sha256Hex(json));
    return cat;
}

// Runs a ContentSystem against a loopback server that can break transfers on demand. The data
// folder outlives each system a test creates, so calling Start again stands for a new process that
// knows only what is on disk.
class ContentResumeTest : public ::testing::Test {
protected:
    // Must stay the first member: the two paths below are built from it, and as members are
    // destroyed in reverse order the folder outlives the server that reads from it.
    TempDir tmp;
    fs::path app = tmp / "app";
    fs::path data = tmp / "data";
    std::unique_ptr<devserver::CdnServer> cdn;
    World world;
    HttpClient http;
    ContentCatalog published;

    void SetUp() override {
        world.SetClock(ClockMode::Virtual);
        published = PublishBundles(tmp / "cdn", 7);
        cdn = std::make_unique<devserver::CdnServer>(devserver::CdnServerOptions{tmp / "cdn", {}, {}});
        cdn->Start("127.0.0.1", 0);
    }
    void TearDown() override { cdn->Stop(); }

    std::unique_ptr<ContentSystem> Start() {
        auto cs = std::make_unique<ContentSystem>(http, ContentSystemOptions{app, data, 2});
        cs->Initialize();
        auto load = cs->LoadContentCatalog(cdn->BaseUrl() + "/catalog_2.0.0.json");
        // EXPECT is used because the ASSERT macros return without a value and do not compile in a
        // function that returns one.
        EXPECT_TRUE(Await(*cs, load));
        EXPECT_EQ(load.Status(), AsyncOperationStatus::Succeeded) << load.error();
        return cs;
    }

    template <class Op>
    bool Await(ContentSystem& cs, const Op& op) {
        // The limit turns a stuck operation into a false result instead of a hang: 5000 rounds
        // with waits of 2 ms come to about ten seconds.
        for (int i = 0; i < 5000 && !op.isDone(); ++i) {
            http.Pump();
            cs.Pump();
            if (!op.isDone()) http.Wait(std::chrono::milliseconds(2));
        }
        return op.isDone();
    }

    // Counts bundle traffic only; the catalog and hash files are also served and would spoil the
    // comparison with PublishedBytes.
    std::int64_t BytesSent() {
        std::int64_t total = 0;
        for (const auto& [path, s] : cdn->Stats())
            if (path.rfind("/bundles/", 0) == 0) total += s.bytes;
        return total;
    }

    std::int64_t PublishedBytes() const {
        std::int64_t total = 0;
        for (const auto& b : published.bundles) total += static_cast<std::int64_t>(b.size);
        return total;
    }

    // The hash is computed again from the file instead of relying on IsCached alone, and a file
    // that cannot be read counts as a mismatch.
    void ExpectAllVerified(ContentSystem& cs) {
        for (const auto& b : cs.Locators().back()->Bundles()) {
            ASSERT_TRUE(cs.Cache().IsCached(*b)) << b->PrimaryKey;
            EXPECT_EQ(Sha256FileHex(cs.Cache().BundlePath(*b)).value_or(""), b->Hash) << b->PrimaryKey;
        }
    }
};

}  // namespace

TEST_F(ContentResumeTest, InterruptionsResumeWithoutDownloadingTwice) {
    struct Case {
        const char* name;
        std::int64_t cutAfter;  // body bytes of the second bundle before the connection drops
        bool restartProcess;    // the player's app is killed and started again before retrying
    };
    const Case cases[] = {
        {"cut early", 1000, false},
        {"cut early, restarted", 1000, true},
        {"cut midway", kBundleSize / 2, false},
        {"cut midway, restarted", kBundleSize / 2, true},
        {"cut near the end", kBundleSize - 100, false},
        {"cut near the end, restarted", kBundleSize - 100, true},
    };
    const auto failureCount = [] {
        // total_part_count grows with failures here, because a passing EXPECT or ASSERT records no
        // part. A case can thus tell its own failures from earlier ones by comparing two readings.
        return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
    };
    int survived = 0;
    for (const auto& c : cases) {
        const int failures = failureCount();
        std::error_code ec;
        // Each case needs an empty cache; otherwise the bundles of the case before would already
        // be there and nothing would be cut.
        fs::remove_all(data, ec);
        cdn->ResetStats();
        devserver::FaultRule cut;
        cut.path = "/bundles/b1.bundle";
        cut.cutAfter = c.cutAfter;
        // Only the first request is cut, so the retry gets through.
        cut.times = 1;
        cdn->Faults().Set({cut});

        auto cs = Start();
        auto first = cs->DownloadDependencies({"all"});
        ASSERT_TRUE(Await(*cs, first)) << c.name;
        ASSERT_EQ(first.Status(), AsyncOperationStatus::Failed)
            << c.name << ": the cut must fail the download";
        if (c.restartProcess) cs = Start();

        // The retry counts the bytes kept on disk from its first reading on, and never goes back.
        auto b1 = cs->Locators().back()->FindBundle("b1.bundle");
        std::uint64_t kept = cs->Cache().PartialSize(*b1);
        EXPECT_GT(kept, 0u) << c.name << ": the partial file must survive the failure";
        auto second = cs->DownloadDependencies({"all"});
        // Read before the first pump. b0 and b2 are already complete and do not count, so the
        // figure must be exactly the partial bytes of b1.
        std::uint64_t last = cs->GetDownloadStatus(second).downloadedBytes;
        EXPECT_EQ(last, kept) << c.name;
        // Written out instead of calling Await so that progress can be read after every pump.
        for (int i = 0; i < 5000 && !second.isDone(); ++i) {
            http.Pump();
            cs->Pump();
            std::uint64_t now = cs->GetDownloadStatus(second).downloadedBytes;
            EXPECT_GE(now, last) << c.name << ": progress ran backwards";
            last = now;
            http.Wait(std::chrono::milliseconds(2));
        }
        ASSERT_EQ(second.Status(), AsyncOperationStatus::Succeeded) << c.name << ": " << second.error();
        ExpectAllVerified(*cs);
        auto stats = cdn->Stats();
        for (const char* done : {"/bundles/b0.bundle", "/bundles/b2.bundle"})
            EXPECT_EQ(stats[done].requests, 1) << c.name << ": completed bundle " << done << " fetched again";
        // With a cut after 1000 bytes, the first attempt sends 1000 and the retry the size minus
        // 1000, so b1 costs its size once and the difference is 0. Starting over would leave 1000.
        std::int64_t twice = BytesSent() - PublishedBytes();
        // Every byte once: a retry that started the bundle over sends the kept part again.
        EXPECT_EQ(twice, 0) << c.name << ": resumed bundle sent " << twice << " extra bytes";
        std::printf("%-28s kept %7llu bytes, %7lld bytes sent twice\n", c.name,
                    static_cast<unsigned long long>(kept), static_cast<long long>(twice));
        survived += failureCount() == failures;
    }
    EXPECT_EQ(survived, static_cast<int>(std::size(cases)));
}

TEST_F(ContentResumeTest, AServerThatIgnoresTheRangeRestartsTheBundleFromZero) {
    devserver::FaultRule cut;
    cut.path = "/bundles/b0.bundle";
    cut.cutAfter = kBundleSize / 3;
    cut.times = 1;
    cdn->Faults().Set({cut});
    auto cs = Start();
    auto first = cs->DownloadDependencies({"k0"});
    ASSERT_TRUE(Await(*cs, first));
    ASSERT_EQ(first.Status(), AsyncOperationStatus::Failed);

    devserver::FaultRule whole;
    whole.path = "/bundles/b0.bundle";
    // The full body now answers a request for the rest. Appending it would give the first third
    // followed by the whole bundle, so the hash can match only if the kept part is dropped.
    whole.ignoreRange = true;
    cdn->Faults().Set({whole});
    auto second = cs->DownloadDependencies({"k0"});
    ASSERT_TRUE(Await(*cs, second));
    ASSERT_EQ(second.Status(), AsyncOperationStatus::Succeeded) << second.error();
    auto b0 = cs->Locators().back()->FindBundle("b0.bundle");
    ASSERT_TRUE(cs->Cache().IsCached(*b0));
    EXPECT_EQ(Sha256FileHex(cs->Cache().BundlePath(*b0)).value_or(""), b0->Hash);
}

TEST_F(ContentResumeTest, AFileChangedOnTheServerIsNeverStitched) {
    devserver::FaultRule cut;
    cut.path = "/bundles/b0.bundle";
    cut.cutAfter = kBundleSize / 2;
    cut.times = 1;
    cdn->Faults().Set({cut});
    auto cs = Start();
    auto first = cs->DownloadDependencies({"k0"});
    ASSERT_TRUE(Await(*cs, first));
    ASSERT_EQ(first.Status(), AsyncOperationStatus::Failed);

    // A new version is published under the same bundle name: the partial file belongs to the old one.
    published = PublishBundles(tmp / "cdn", 99);
    // The running system still holds the old catalog with the old hash, so a new one has to load
    // the catalog again.
    cs = Start();
    auto second = cs->DownloadDependencies({"k0"});
    ASSERT_TRUE(Await(*cs, second));
    ASSERT_EQ(second.Status(), AsyncOperationStatus::Succeeded) << second.error();
    auto b0 = cs->Locators().back()->FindBundle("b0.bundle");
    // Compared with the newly published hash: old bytes in the first half would change it.
    EXPECT_EQ(Sha256FileHex(cs->Cache().BundlePath(*b0)).value_or(""), published.bundles[0].sha256);
}
