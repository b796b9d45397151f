// WebAccessManager against the development server's web service, with injected failures: the silent
// retry, the dialogs, the retry flag, and documents passed on exactly as received.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "gameshell-devserver/cdn_server.h"
#include "net/web_access_manager.h"
#include "platform/http/http_client.h"
#include "platform/scene_io/scene_file.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"
#include "sdk/sdk_test_support.h"
#include "ui/ui_root_helper.h"

namespace {

using namespace std::chrono_literals;
using Doc = WebAccessManager::Document;

constexpr const char* kRegion = R"({"regions": [{"id": 1, "name": "海底一区"}]})";
constexpr const char* kAnnounce = R"({"announcements": []})";
constexpr const char* kLoginUrl = R"({"host": "127.0.0.1", "port": 7000})";

// Member order matters here: cdnRoot must exist before server, whose options take its path, and
// members are destroyed in reverse. The fixture does not create the WebAccessManager itself. Each
// test calls WebAccessManager::instance() after SetUp has overridden the base URL and after its
// own fault rules or documents are in place, then steps the world to let the fetches run.
struct WebFixture : ::testing::Test {
    sdktest::SdkWorld w{"{}", "web"};
    logtest::TempDir cdnRoot{"webcdn"};
    devserver::CdnServer server{devserver::CdnServerOptions{cdnRoot.path(), {}, {}}};
    UIRootHelper* root = nullptr;

    void SetUp() override {
        server.SetWebDocument("Region.json", kRegion);
        server.SetWebDocument("Announce.json", kAnnounce);
        server.SetWebDocument("LoginUrl.json", kLoginUrl);
        // Port 0 asks the system for a free port, so BaseUrl() can only be read after Start.
        server.Start("127.0.0.1", 0);
        w.settings->ApplyOverride("REMOTE_BASE_URL=" + server.BaseUrl() + "/v1");
        const char* src = std::getenv("GS_SOURCE_DIR");
        // Without GS_SOURCE_DIR the scene file is looked up relative to the working directory. The
        // real UIRoot scene is used, so the dialog texts and buttons checked below are those of
        // its UIRootHelper.
        auto roots = platform::SceneFile::Load(std::filesystem::path(src ? src : ".") /
                                               "demo/app/Resources/UIRoot.json")
                         .Instantiate();
        root = roots.at(0)->GetComponent<UIRootHelper>();
        root->ResetAll();
    }
    void TearDown() override {
        // Requests still in flight are cancelled before the server stops, so none is left waiting
        // on a server that has gone.
        platform::HttpClient::Shared().CancelAll();
        server.Stop();
    }
    // Replaces the fault rules: the next `times` requests of the document fail with 503.
    void Fail(const std::string& doc, int times) {
        devserver::FaultRule rule;
        rule.path = "/v1/" + doc;
        rule.fail = times;
        server.Faults().Set({rule});
    }
    int Requests(const std::string& doc) {
        auto stats = server.Stats();
        // The statistics are keyed by request path. A document without an entry has not been
        // requested, which counts as 0. The counts add up over the whole test and include requests
        // answered with 503.
        auto it = stats.find("/v1/" + doc);
        return it == stats.end() ? 0 : it->second.requests;
    }
    // Steps the world until the condition holds and returns false on timeout. The condition is
    // tested before the first step, so one that already holds costs no frame. The deadline uses
    // the real clock because the requests travel over real sockets, and the 1 ms sleep leaves the
    // server time to answer between frames.
    bool StepUntil(const std::function<bool()>& cond, std::chrono::milliseconds timeout = 10s) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (!cond()) {
            if (std::chrono::steady_clock::now() > end) return false;
            w.world.Step();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    void StepFor(std::chrono::milliseconds time) {
        // The condition never holds, so this steps for the whole time and the false result is
        // expected. Tests use it to give an unwanted request or event the chance to show up before
        // they check that it did not.
        StepUntil([] { return false; }, time);
    }
    bool DialogShown() const { return root->dialog.Get()->activeSelf(); }
    std::string DialogText() const { return root->m_TextDialogContent.Get()->text(); }
};

// Three events in total together with one of each kind means that nothing else was raised. An
// event is recorded as its name, a bar and the document text, so these counts also compare the
// payload byte for byte.
TEST_F(WebFixture, FirstFrameFetchesAllThreeDocumentsAndRaisesThem) {
    LogCapture log;
    WebAccessManager* web = WebAccessManager::instance();
    ASSERT_TRUE(StepUntil([&] { return w.Events().size() == 3; }));
    EXPECT_EQ(w.CountEvents(std::string("GET_REGION|") + kRegion), 1);
    EXPECT_EQ(w.CountEvents(std::string("GET_ANNOUNCE|") + kAnnounce), 1);
    EXPECT_EQ(w.CountEvents(std::string("GET_LOGIN_URL|") + kLoginUrl), 1);
    EXPECT_EQ(web->GetRegion(), kRegion);
    EXPECT_EQ(web->GetAnnounce(), kAnnounce);
    EXPECT_EQ(web->GetLoginUrl(), kLoginUrl);
    EXPECT_FALSE(DialogShown());
    EXPECT_TRUE(log.HasPrefix(platform::LogType::Log, std::string("拉取区服列表成功") + kRegion));
}

// One injected failure leads to two requests: the first gets 503 and the silent retry gets the
// document. The further 200 ms would reveal a second event or a third request.
TEST_F(WebFixture, FirstFailingRegionFetchIsRetriedSilently) {
    Fail("Region.json", 1);
    WebAccessManager* web = WebAccessManager::instance();
    ASSERT_TRUE(StepUntil([&] { return w.CountEvents(std::string("GET_REGION|") + kRegion) == 1; }));
    StepFor(200ms);
    EXPECT_EQ(w.CountEvents(std::string("GET_REGION|") + kRegion), 1) << "raised once";
    EXPECT_EQ(Requests("Region.json"), 2);
    EXPECT_FALSE(DialogShown());
    EXPECT_FALSE(web->retrying(Doc::Region)) << "the success cleared the retry flag";

    // Failing again later is once more retried silently first.
    Fail("Region.json", 1);
    // The request count is cumulative: 2 from the first round plus one failure and one retry here
    // make 4. Had the success left the retry flag set, this failure would count as a second one
    // and bring up the dialog.
    web->StartFetch(Doc::Region);
    ASSERT_TRUE(StepUntil([&] { return w.CountEvents(std::string("GET_REGION|") + kRegion) == 2; }));
    EXPECT_EQ(Requests("Region.json"), 4);
    EXPECT_FALSE(DialogShown());
}

// With 100 failures allowed, far more than are needed, the server never recovers during the test.
// Stopping at 2 requests is therefore the manager's decision and not the effect of a success.
TEST_F(WebFixture, TwoAnnouncementFailuresShowTheDialogOnceAndStop) {
    Fail("Announce.json", 100);
    LogCapture log;
    WebAccessManager* web = WebAccessManager::instance();
    ASSERT_TRUE(StepUntil([&] { return log.HasPrefix(platform::LogType::Log, "拉取网络公告失败"); }));
    StepFor(500ms);
    EXPECT_EQ(Requests("Announce.json"), 2) << "no retry on its own after the second failure";
    EXPECT_EQ(log.Count(platform::LogType::Log, "拉取网络公告失败"), 1);
    EXPECT_TRUE(DialogShown());
    EXPECT_EQ(DialogText(), "网络数据异常，请重试");
    EXPECT_FALSE(root->m_BtnCancel.Get()->sceneObject().activeSelf());
    EXPECT_EQ(web->GetAnnounce(), "");
    root->m_BtnConfirm.Get()->Click();
    StepFor(300ms);
    EXPECT_EQ(Requests("Announce.json"), 2) << "the confirmation only informs";
    // Only a success clears the retry flag, and none came, so it is still set after the dialog has
    // been confirmed.
    EXPECT_TRUE(web->retrying(Doc::Announce));
}

// The two injected failures are used up by the first fetch and its silent retry. The address is
// then still empty, and the next request, which follows the confirmation, gets the document and
// clears the flag.
TEST_F(WebFixture, GetLoginUrlBeforeTheAddressIsKnown) {
    Fail("LoginUrl.json", 2);
    LogCapture log;
    WebAccessManager* web = WebAccessManager::instance();
    ASSERT_TRUE(StepUntil([&] { return log.HasPrefix(platform::LogType::Error, "拉取登录服地址失败"); }));
    EXPECT_EQ(web->GetLoginUrl(), "");
    EXPECT_TRUE(DialogShown());
    EXPECT_EQ(DialogText(), "网络数据异常，请重试");
    EXPECT_EQ(w.CountEvents(std::string("GET_LOGIN_URL|") + kLoginUrl), 0);
    root->m_BtnConfirm.Get()->Click();
    ASSERT_TRUE(StepUntil([&] { return w.CountEvents(std::string("GET_LOGIN_URL|") + kLoginUrl) == 1; }));
    EXPECT_EQ(web->GetLoginUrl(), kLoginUrl);
    EXPECT_FALSE(web->retrying(Doc::LoginUrl));
}

// The three failures are spent on the first fetch, its silent retry and the fetch started by
// GetRegion. That last one goes straight to the dialog because the retry flag is still set. The
// confirmation sends the fourth request, which succeeds, hence the count of 4.
TEST_F(WebFixture, RegionDialogRetriesAndGetRegionShowsItsOwnDialog) {
    Fail("Region.json", 3);
    LogCapture log;
    WebAccessManager* web = WebAccessManager::instance();
    ASSERT_TRUE(StepUntil([&] { return log.HasPrefix(platform::LogType::Log, "拉取区服列表失败"); }));
    EXPECT_EQ(DialogText(), "网络数据有误，点击重试");
    EXPECT_EQ(web->GetRegion(), "");
    EXPECT_EQ(DialogText(), "网络数据异常，请重试") << "the getter's dialog replaces it";
    // The getter started a fetch of its own; it fails (third failure) and shows the retry dialog again.
    ASSERT_TRUE(StepUntil([&] { return log.Count(platform::LogType::Log, "拉取区服列表失败") == 2; }));
    EXPECT_EQ(DialogText(), "网络数据有误，点击重试");
    root->m_BtnConfirm.Get()->Click();
    ASSERT_TRUE(StepUntil([&] { return w.CountEvents(std::string("GET_REGION|") + kRegion) == 1; }));
    EXPECT_EQ(Requests("Region.json"), 4);
}

TEST_F(WebFixture, DocumentsThatAreNotValidTextArePassedOnAsReceived) {
    // The bytes 0xff and 0xfe cannot occur in UTF-8, and the text is not JSON either, so any
    // decoding or parsing on the way would change or drop it. The brace also ends the hex escape
    // before it; a hex digit in its place would be read as part of the escape.
    const std::string odd = "\xff\xfe{not json\x01";
    server.SetWebDocument("Announce.json", odd);
    WebAccessManager* web = WebAccessManager::instance();
    ASSERT_TRUE(StepUntil([&] { return w.Events().size() == 3; }));
    EXPECT_EQ(web->GetAnnounce(), odd);
    EXPECT_EQ(w.CountEvents("GET_ANNOUNCE|" + odd), 1);
}

}  // namespace
