// Every road of the update flow against the development CDN on loopback: a first start with an update, the
// version-file short cuts, grey mode, failures with their retry dialog, clearing the cache and the
// intranet switch.
#include "update_flow_support.h"

#include <regex>

#include "lua/lua_host_links.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/toggle.h"

namespace {

using namespace update_flow;
using content_shell_test::LogCapture;
using platform::LogType;

// The messages in `want` appear in `lines` in this order (others may come between).
::testing::AssertionResult InOrder(const LogCapture& log, const std::vector<std::string>& want) {
    // Matching is by substring and greedy: each wanted text takes the earliest line left that
    // contains it. That is enough to find an ordered match whenever one exists.
    const std::vector<testsupport::LogLine> lines = log.Lines();
    std::size_t at = 0;
    for (const std::string& w : want) {
        while (at < lines.size() && lines[at].message.find(w) == std::string::npos) ++at;
        if (at == lines.size()) return ::testing::AssertionFailure() << "missing in order: " << w;
        // Steps past the matched line, so one line cannot satisfy two wanted texts. A text listed
        // twice, as the size check is in the first-start test, must really have been logged twice.
        ++at;
    }
    return ::testing::AssertionSuccess();
}

int Count(const LogCapture& log, const std::string& text) {
    return log.CountMessage(text);
}

// Runs the same update on two kinds of network. The log, the traffic and the result must be alike;
// the expected note in the dialog is what differs, 2 on a local network and 1 on carrier data.
TEST_F(UpdateFlowTest, FirstStartWithAnUpdate) {
    struct Case {
        const char* row;
        platform::NetworkReachability network;
        int note;
    } cases[] = {{"wifi or cable", platform::NetworkReachability::ReachableViaLocalAreaNetwork, 2},
                 {"mobile data", platform::NetworkReachability::ReachableViaCarrierDataNetwork, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // The framework has already called SetUp before the body, so each row tears that state
        // down and builds a new one. The framework's closing TearDown then matches the SetUp of
        // the last row.
        TearDown();
        SetUp();
        Publish("1.0.1", {{"news.zip", 300 * 1024}});
        // The client has neither bundle yet, so the offered size is the sum of both. The same
        // number is expected in the dialog, in the log and in the progress text.
        const std::int64_t bytes = BundleSize("lua_1.0.1.zip") + BundleSize("news.zip");
        // Half of the new bundle, then a pause, so the download spans frames and shows its figures.
        cdn->Faults().Add(devserver::FaultRule{
            .path = BundlePath("news.zip"), .times = 1, .stallAfter = 150 * 1024, .stallMs = 300});
        // The override, like autoConfirm and the log capture below, has to be in place before
        // StartClient, because the client begins its check from there and the first lines would
        // otherwise be missed.
        platform::Application::SetReachabilityOverride(c.network);
        autoConfirm = true;
        LogCapture log;
        StartClient();

        ASSERT_TRUE(WaitForDialog());
        char size[96];
        // Sizes are shown in units of 1048576 bytes with two decimals, so 1572864 bytes would read
        // 1.50MB.
        std::snprintf(size, sizeof size, "检测到更新资源，是否立即更新？\n资源大小：%.2fMB",
                      bytes / 1048576.0);
        EXPECT_EQ(DialogText(), size);
        EXPECT_EQ(ActiveNote(), c.note);

        // The player's confirmation arrives through the button, one frame later.
        std::vector<std::string> process, speed;
        std::vector<float> slider;
        // The condition also samples: whenever it is asked and the panel is active, it stores the
        // three values the player would see. Find is checked for null because the panel goes away
        // with its scene.
        ASSERT_TRUE(RunUntil([&] {
            if (platform::SceneObject* panel = Find("UpdateCanvas/UpdatePanel");
                panel && panel->activeSelf()) {
                process.push_back(
                    Find("UpdateCanvas/UpdatePanel/TxtProcess")->GetComponent<platform::Text>()->text());
                speed.push_back(
                    Find("UpdateCanvas/UpdatePanel/TxtSpeed")->GetComponent<platform::Text>()->text());
                slider.push_back(
                    Find("UpdateCanvas/UpdatePanel/Slider")->GetComponent<platform::Slider>()->value());
            }
            return InScene("Start");
        }));
        // The size check stands in the list twice, once before the download and once after it. The
        // second pass finds nothing left to fetch and leads on to the next scene.
        EXPECT_TRUE(InOrder(
            log, {"AssetCatalog初始化完成", "开始检查服务器版本", "服务器版本：1.0.1|当前版本：1.0.0",
                  "服务器版本检查完成，开始更新",
                  "当前版本目录地址：" + cdn->BaseUrl() + "/" + ContentPath() + "/catalog_1.0.1.json",
                  "更新目录成功", "开始检查更新大小", "获取到更新：" + std::to_string(bytes), "开始下载更新",
                  "更新成功", "二次检查更新", "开始检查更新大小", "更新完成，进入下一个场景！"}));
        // InOrder tolerates extra lines, so this count is what shows that the second size check
        // did not start another download.
        EXPECT_EQ(Count(log, "开始下载更新"), 1);
        EXPECT_TRUE(log.Of(LogType::Error).empty());

        // Progress as "x.xx/y.yyM", rising, and a speed in the engine's units.
        ASSERT_FALSE(process.empty());
        char total[32];
        std::snprintf(total, sizeof total, "/%.2fM", bytes / 1048576.0);
        const std::regex processForm(R"(\d+\.\d\d/\d+\.\d\dM)");
        for (const auto& p : process) {
            EXPECT_TRUE(std::regex_match(p, processForm)) << p;
            EXPECT_NE(p.find(total), std::string::npos) << p;
        }
        // Equal neighbours are allowed, as the bar may stand still during the stall; a step
        // backwards fails.
        EXPECT_TRUE(std::is_sorted(slider.begin(), slider.end()));
        const std::regex speedForm(R"(\d+\.\d\d(KB|MB)/S)");
        bool measured = false;
        // One measured, nonzero speed is enough. Samples taken before the first measurement may
        // show zero or some other text, so they are not held to the form.
        for (const auto& s : speed) measured |= std::regex_match(s, speedForm) && s != "0.00KB/S";
        EXPECT_TRUE(measured) << "no speed was shown";

        // The byte count equals one copy of the bundle, so the stall in the middle did not make
        // the client fetch any part again.
        EXPECT_EQ(Served(BundlePath("news.zip")).bytes, BundleSize("news.zip"));
        // The version file is named after the major and minor number of the installed version:
        // 1.0.0 asks for version_1.0.txt.
        EXPECT_EQ(Served("/" + ContentPath() + "/version_1.0.txt").requests, 1);
        EXPECT_EQ(UpdateScene::SERVER_VERSION, "1.0.1");
        // What the Lua host reports to the scripts, through the links the boot object filled.
        EXPECT_EQ(LuaHostLinks::ServerVersion(), "1.0.1");
        EXPECT_EQ(LuaHostLinks::AppVersion(), "1.0.0");
        // A download size of 0 means the content system now finds the whole bundle in its cache.
        EXPECT_EQ(client->content().GetDownloadSize({"Assets/Contents/data/news.zip"}).Result(), 0);
    }
}

TEST_F(UpdateFlowTest, VersionFileShortCuts) {
    struct Case {
        const char* row;
        const char* installedName;
        const char* installedCode;
        const char* file;  // null: no version file
        const char* line;
        LogType type;
    } cases[] = {
        {"missing file", "1.0", "0", nullptr, "获取服务器版本失败：", LogType::Warning},
        {"plain text", "1.0", "0", "hello", "服务器版本：0.0.0|当前版本：1.0.0", LogType::Log},
        {"five parts", "1.0", "0", "1.0.5.0.1", "服务器版本：0.0.0|当前版本：1.0.0", LogType::Log},
        {"equal", "1.0", "0", "1.0.0", "本地版本超出服务器版本，跳过更新", LogType::Log},
        {"equal by name and code", "1.2", "7", "1.2.7", "本地版本超出服务器版本，跳过更新", LogType::Log},
        {"lower", "1.0", "3", "1.0.2", "本地版本超出服务器版本，跳过更新", LogType::Log},
        {"build code does not count", "1.0", "0", "1.0.0.9", "本地版本超出服务器版本，跳过更新",
         LogType::Log},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        TearDown();
        SetUp();
        overrides["app.version_name"] = c.installedName;
        overrides["app.version_code"] = c.installedCode;
        // Name and code are joined to one version: "1.2" and "7" give 1.2.7, which asks for
        // version_1.2.txt.
        const MRVVersion installed(std::string(c.installedName) + "." + c.installedCode);
        const std::string versionFile = "/" + ContentPath() + "/version_" +
                                        std::to_string(installed.MajorValue) + "." +
                                        std::to_string(installed.MinorValue) + ".txt";
        // The leading slash is cut off because joining an absolute path to cdnRoot would replace
        // the root instead of extending it.
        if (c.file) content_shell_test::WriteFile(cdnRoot / versionFile.substr(1), c.file);
        LogCapture log;
        StartClient();
        ASSERT_TRUE(RunToStart());
        // A prefix is compared because the warning for a missing file goes on with the address;
        // the full text of that row is checked further down.
        EXPECT_TRUE(log.HasPrefix(c.type, c.line)) << c.line;
        EXPECT_TRUE(log.Has(LogType::Log, "更新完成，进入下一个场景！"));
        EXPECT_FALSE(log.HasPrefix(LogType::Log, "当前版本目录地址：")) << "no catalog was asked for";
        EXPECT_EQ(Served(versionFile).requests, 1);
        if (!c.file) {
            EXPECT_TRUE(log.Has(LogType::Warning, "获取服务器版本失败：" + cdn->BaseUrl() + versionFile +
                                                      " 直接进入下一个场景。"));
        }
        // SERVER_VERSION is filled when an update is taken up, so it stays empty even where a
        // valid version such as 1.0.2 was read.
        EXPECT_TRUE(UpdateScene::SERVER_VERSION.empty());
        // The built-in catalog stays in use.
        ASSERT_EQ(client->content().Locators().size(), 1u);
        EXPECT_EQ(client->content().Locators()[0]->LocatorId(), platform::ContentSystem::kBuiltinLocatorId);
    }
}

// The installed 1.2.9 is compared part by part with a server version of two parts. 1.3 is filled
// up to 1.3.0 and wins on the minor number, although 9 is above 0 in the last place. The filled-up
// form is also the one used in the catalog name.
TEST_F(UpdateFlowTest, ShorterServerVersionAboveTheInstalledOne) {
    overrides["app.version_name"] = "1.2";
    overrides["app.version_code"] = "9";
    content_shell_test::WriteFile(cdnRoot / ContentPath() / "version_1.2.txt", "1.3");
    LogCapture log;
    StartClient();
    // The run stops once the catalog address is logged: no catalog was published for 1.3.0, so the
    // update could not complete.
    ASSERT_TRUE(RunUntil([&] { return log.HasPrefix(LogType::Log, "当前版本目录地址："); }));
    EXPECT_EQ(UpdateScene::SERVER_VERSION, "1.3.0");
    EXPECT_TRUE(log.Has(LogType::Log,
                        "当前版本目录地址：" + cdn->BaseUrl() + "/" + ContentPath() + "/catalog_1.3.0.json"));
}

TEST_F(UpdateFlowTest, GreyModeReadsTheLatestBadge) {
    // The normal folder gets the higher version on purpose. A client that read the wrong folder
    // would end with 1.0.2 and fail the checks below.
    Publish("1.0.1", {}, /*grey=*/true);
    Publish("1.0.2", {}, /*grey=*/false);
    greyMode = autoConfirm = true;
    LogCapture log;
    StartClient();
    ASSERT_TRUE(RunToStart());
    EXPECT_TRUE(log.Has(LogType::Log, "!!!! Current Grey Mode !!!!"));
    EXPECT_EQ(Served("/" + ContentPath(true) + "/version_1.0.txt").requests, 1);
    EXPECT_EQ(Served("/" + ContentPath(true) + "/catalog_1.0.1.json").requests, 1);
    EXPECT_EQ(Served("/" + ContentPath(false) + "/version_1.0.txt").requests, 0);
    EXPECT_EQ(Served(BundlePath("lua_1.0.1.zip", true)).bytes, BundleSize("lua_1.0.1.zip", true));
    EXPECT_EQ(UpdateScene::SERVER_VERSION, "1.0.1");
}

TEST_F(UpdateFlowTest, DownloadFailureRetriesFromTheSizeQuery) {
    Publish("1.0.1", {{"news.zip", 64 * 1024}});
    // Fails the first request for this bundle and lets later ones through, so the first download
    // breaks and the retry can succeed.
    cdn->Faults().Add(devserver::FaultRule{.path = BundlePath("news.zip"), .fail = 1});
    LogCapture log;
    StartClient();
    ASSERT_TRUE(WaitForDialog());
    ASSERT_TRUE(Confirm());
    ASSERT_TRUE(RunUntil([&] { return log.Has(LogType::Error, "更新失败"); }));
    ASSERT_TRUE(WaitForDialog());
    EXPECT_EQ(DialogText(), "更新失败\n是否尝试重新更新？");
    // The retry controls are already active behind the dialog, so they remain when the player
    // declines.
    EXPECT_EQ(Scene()->uiState(), UpdateSceneUIState::ShowBtn);
    EXPECT_TRUE(Find("UpdateCanvas/CheckPanel/BtnRetry")->activeSelf());
    EXPECT_TRUE(Find("UpdateCanvas/CheckPanel/BtnClear")->activeSelf());

    // Counted before confirming, so that the difference afterwards belongs to the retry alone. The
    // version check and the catalog request must keep their count of one.
    const int sizeChecks = Count(log, "开始检查更新大小");
    ASSERT_TRUE(Confirm());
    ASSERT_TRUE(WaitForDialog());
    EXPECT_EQ(Count(log, "开始检查更新大小"), sizeChecks + 1);
    EXPECT_EQ(Count(log, "开始检查服务器版本"), 1);
    EXPECT_EQ(Served("/" + ContentPath() + "/catalog_1.0.1.json").requests, 1);
    // Only what is still missing is offered again.
    char size[96];
    // The lua bundle arrived before the failure and is cached, so the new offer names the size of
    // news.zip alone. A bundle of 65536 bytes would be shown as 0.06MB.
    std::snprintf(size, sizeof size, "资源大小：%.2fMB", BundleSize("news.zip") / 1048576.0);
    EXPECT_NE(DialogText().find(size), std::string::npos) << DialogText();
    ASSERT_TRUE(Confirm());
    ASSERT_TRUE(RunToStart());
    EXPECT_EQ(Served(BundlePath("lua_1.0.1.zip")).requests, 1) << "the completed bundle is not fetched again";
}

TEST_F(UpdateFlowTest, CancelLeavesTheRetryControls) {
    Publish("1.0.1");
    StartClient();
    ASSERT_TRUE(WaitForDialog());
    ASSERT_TRUE(Cancel());
    EXPECT_FALSE(DialogShown());
    EXPECT_EQ(Scene()->uiState(), UpdateSceneUIState::ShowBtn);
    EXPECT_FALSE(Find("UpdateCanvas/CheckPanel/TxtTip")->activeSelf());
    // The retry button runs the check again from where it stopped: the size query.
    ASSERT_TRUE(Tap("UpdateCanvas/CheckPanel/BtnRetry"));
    ASSERT_TRUE(WaitForDialog());
    // The count is still one, so the retry kept the catalog that was loaded before the player
    // cancelled.
    EXPECT_EQ(Served("/" + ContentPath() + "/catalog_1.0.1.json").requests, 1);
}

TEST_F(UpdateFlowTest, LostLocatorShowsTheRetryDialog) {
    Publish("1.0.1");
    LogCapture log;
    StartClient();
    ASSERT_TRUE(WaitForDialog());
    ASSERT_TRUE(Cancel());
    // Takes the catalogs away while the flow waits for the player. The retry starts at the size
    // query, which then has nothing to look up and reports an error instead of a size.
    client->content().RemoveAllLocators();
    ASSERT_TRUE(Tap("UpdateCanvas/CheckPanel/BtnRetry"));
    ASSERT_TRUE(WaitForDialog());
    EXPECT_TRUE(log.Has(LogType::Error, "更新数据获取错误"));
    EXPECT_EQ(DialogText(), "更新失败\n是否尝试重新更新？");
    EXPECT_EQ(Scene()->uiState(), UpdateSceneUIState::ShowBtn);
}

TEST_F(UpdateFlowTest, ClearCacheDownloadsAgain) {
    Publish("1.0.1", {{"news.zip", 64 * 1024}});
    autoConfirm = true;
    StartClient();
    ASSERT_TRUE(RunToStart());
    // The client is destroyed before a second one starts on the same data. The server and its
    // request counts live on, which is why the last check expects two requests.
    client.reset();

    // The next start uses the downloaded catalog; a failed catalog load leaves the retry controls.
    cdn->Faults().Add(devserver::FaultRule{.path = "/" + ContentPath() + "/catalog_1.0.1.json", .fail = 1});
    // From here the test answers the dialogs itself, since it has to cancel the first one and
    // confirm the others.
    autoConfirm = false;
    LogCapture log;
    StartClient();
    ASSERT_TRUE(WaitForDialog());
    ASSERT_TRUE(Cancel());
    ASSERT_TRUE(Tap("UpdateCanvas/CheckPanel/BtnClear"));
    // The question is expected directly after the tap, without running further frames.
    ASSERT_TRUE(DialogShown());
    EXPECT_EQ(DialogText(), "是否清除缓存？\n");
    EXPECT_EQ(ActiveNote(), 3);
    ASSERT_TRUE(Confirm());
    EXPECT_EQ(Scene()->uiState(), UpdateSceneUIState::Clear);
    EXPECT_EQ(Find("UpdateCanvas/CheckPanel/TxtTip")->GetComponent<platform::Text>()->text(),
              "清除缓存中，请稍等……");
    ASSERT_TRUE(WaitForDialog());
    char size[96];
    // Clearing drops both bundles, so the offer is back to the full sum although the first run had
    // downloaded everything.
    std::snprintf(size, sizeof size, "资源大小：%.2fMB",
                  (BundleSize("lua_1.0.1.zip") + BundleSize("news.zip")) / 1048576.0);
    EXPECT_NE(DialogText().find(size), std::string::npos) << DialogText();
    ASSERT_TRUE(Confirm());
    ASSERT_TRUE(RunToStart());
    EXPECT_EQ(Served(BundlePath("news.zip")).requests, 2) << "downloaded again after clearing";
}

// The client quits when the clicked value differs from the stored one, and the new value is saved
// before it does. A key that was never stored counts as off, and choosing off again must not
// create it.
TEST_F(UpdateFlowTest, IntranetToggle) {
    struct Case {
        const char* row;
        int stored;  // -1: never stored
        bool toggleTo;
        bool quits;
        int storedAfter;
    } cases[] = {
        {"off to off", -1, false, false, -1},
        {"off to on", 0, true, true, 1},
        {"on to on", 1, true, false, 1},
        {"on to off", 1, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        TearDown();
        SetUp();
        if (c.stored >= 0) {
            // The preference is written to disk before the client starts; the inner scope closes
            // this object first.
            platform::Prefs prefs(platform::Prefs::FileIn(data));
            prefs.SetInt(UpdateScene::kIntranetPref, c.stored);
            ASSERT_TRUE(prefs.Save());
        }
        StartClient();
        ASSERT_TRUE(RunToStart());  // no version file: straight on
        platform::SceneManager::LoadScene("Update");
        ASSERT_TRUE(RunUntil([] { return Scene() != nullptr; }));
        auto* toggle = Find("UpdateCanvas/CheckPanel/ToggleIntranet")->GetComponent<platform::Toggle>();
        // Shows the opposite value without raising the handler, so that the one click below both
        // lands on toggleTo and is the sole event. In the row "off to off" the toggle is shown on
        // and clicked off.
        toggle->SetIsOnWithoutNotify(!c.toggleTo);
        // Clears any earlier request, so quitRequested tells about this click alone.
        platform::Application::ResetQuit();
        // Tapped between frames, where a quit ends the run at once.
        ASSERT_TRUE(toggle->Click());
        EXPECT_EQ(platform::Application::quitRequested(), c.quits);
        EXPECT_EQ(client->world().isShutDown(), c.quits);
        // After a quit the world is shut down, so the toggle and the scene are looked at only in
        // the rows that keep running.
        if (!c.quits) {
            EXPECT_EQ(toggle->isOn(), c.toggleTo);
            EXPECT_TRUE(InScene("Update"));
        }
        // Opens the file anew, so the checks see what was saved and not a value held in the
        // client's memory.
        platform::Prefs stored(platform::Prefs::FileIn(data));
        EXPECT_EQ(stored.HasKey(UpdateScene::kIntranetPref), c.storedAfter >= 0);
        if (c.storedAfter >= 0) {
            EXPECT_EQ(stored.GetInt(UpdateScene::kIntranetPref), c.storedAfter);
        }
    }
}

// SpeedText takes KB per second. 1572864 bytes are 1536 KB, over 0.75 s that is 2048 KB/s, shown
// as 2.00MB/S. The change to MB comes strictly above 1024, so 524288 bytes in 0.5 s, exactly 1024
// KB/s, stay in KB.
TEST(UpdateSceneSpeedTest, SpeedTexts) {
    struct Case {
        const char* row;
        double bytes;
        double seconds;
        const char* text;
    } cases[] = {
        {"megabytes per second", 1572864, 0.75, "2.00MB/S"},
        {"kilobytes per second", 512000, 0.5, "1000.00KB/S"},
        {"exactly 1024 KB/s stays in KB", 524288, 0.5, "1024.00KB/S"},
        {"nothing", 0, 0.5, "0.00KB/S"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UpdateScene::SpeedText(static_cast<float>(c.bytes * 0.0009765625 / c.seconds)), c.text)
            << c.row;
}

}  // namespace
