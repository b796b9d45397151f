// GameSDK against device scenarios: consent, the three-day permission throttle, init retries, refusal,
// messages with any text, and the absent activity.
#include <gtest/gtest.h>

#include <ctime>

#include "platform/device/native_messages.h"
#include "platform/device/permissions.h"
#include "sdk/game_sdk.h"
#include "sdk_test_support.h"

namespace {

using platform::LogType;
using sdktest::SdkWorld;

// Both keys come from GameSDK's own constants, so what the tests seed and read back are the
// entries the SDK itself uses.
constexpr const char* kAgree = GameSDK::kAgreePrivacyKey;
constexpr const char* kStamp = GameSDK::kPermissionTimestampKey;

// Each SdkWorld reopens the shared store in its own folder, so it is looked up again on every call
// and no reference is kept from one world to the next.
platform::Prefs& Prefs() {
    return platform::Prefs::Shared();
}

// Runs Initialize as the start-up flows do; true once it ended.
struct Init {
    platform::RoutineHandle handle;
    // Constructing an Init merely starts the routine. The caller has to step the world afterwards,
    // through RunUntil or RunFrames, before done() can be expected to turn true.
    explicit Init(SdkWorld& w) { handle = w.world.StartRoutine(GameSDK::instance()->Initialize()); }
    bool done() const { return !handle.IsRunning(); }
};

// The world's constructor wipes the preferences, so neither a consent nor a timestamp exists, and
// the whole path runs: host object, privacy question, permissions, InitSDK.
TEST(GameSDKTest, FirstLaunchShowsPrivacyThenAsksEveryPermissionAndInitialises) {
    SdkWorld w;
    LogCapture log;
    Init init(w);
    ASSERT_TRUE(w.RunUntil([&] { return init.done(); }));
    EXPECT_EQ(w.Calls("SetHostSceneObject"), 1);
    EXPECT_EQ(w.Calls("ShowPrivacy"), 1);
    EXPECT_EQ(w.Calls("InitSDK"), 1);
    EXPECT_TRUE(GameSDK::instance()->IsSDKInit());
    EXPECT_TRUE(GameSDK::instance()->IsAgreePrivacy());
    // The fallback of -1 differs from both stored answers, 1 for consent and 0 for refusal, so a
    // key that was never written fails here too.
    EXPECT_EQ(Prefs().GetInt(kAgree, -1), 1);
    ASSERT_EQ(platform::Permissions::Requests().size(), 1u) << "one request for all missing permissions";
    EXPECT_EQ(platform::Permissions::Requests()[0], GameSDK::instance()->AndroidPermissions);
    // The stamp is kept as text holding whole seconds of the wall clock, not of the world's
    // virtual clock. The five seconds of slack cover the real time that passes between the write
    // and this comparison.
    const long long stamp = std::stoll(Prefs().GetString(kStamp));
    EXPECT_LE(std::llabs(stamp - static_cast<long long>(std::time(nullptr))), 5);
    EXPECT_TRUE(log.HasPrefix(LogType::Log, "InitAndroid MORVA_SDK_PERMISSION_TIMESTAMP 、0、True"));
    EXPECT_TRUE(log.HasPrefix(LogType::Log, "SDK Initialize Success"));
}

// The limit is three days, or 259200 seconds. A stamp of 2 * 86400 = 172800 seconds ago lies
// inside it and suppresses the request, while 4 * 86400 = 345600 lies outside. Text that is no
// number counts as no stamp, so the request is made.
TEST(GameSDKTest, PermissionTimestampDecidesWhetherToAsk) {
    const long long now = static_cast<long long>(std::time(nullptr));
    struct Case {
        const char* name;
        std::string stored;
        bool asks;
    };
    const Case cases[] = {
        {"two days old: no request, InitSDK at once", std::to_string(now - 2 * 86400), false},
        {"four days old: asked again", std::to_string(now - 4 * 86400), true},
        {"not a number: asked, and rewritten", "yesterday", true},
        {"empty: asked", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh world per case clears what the previous case stored. The seeding below must come
        // after this line, because the constructor deletes all preferences, and before Init, which
        // reads them.
        SdkWorld w;
        Prefs().SetInt(kAgree, 1);
        Prefs().SetString(kStamp, c.stored);
        Init init(w);
        ASSERT_TRUE(w.RunUntil([&] { return init.done(); }));
        EXPECT_EQ(w.Calls("ShowPrivacy"), 0) << "the stored consent is used";
        EXPECT_EQ(w.Calls("InitSDK"), 1);
        EXPECT_EQ(platform::Permissions::Requests().size(), c.asks ? 1u : 0u);
        // The stamp is rewritten when a request was made and left alone otherwise. If a skipped
        // request refreshed it too, a player who starts the game daily would never be asked again.
        if (c.asks)
            EXPECT_NE(Prefs().GetString(kStamp), c.stored);
        else
            EXPECT_EQ(Prefs().GetString(kStamp), c.stored);
    }
}

// One permission is already held, one is denied and one is denied for good. The single request
// must leave out the held one, which makes four, and neither kind of denial may keep InitSDK from
// being called.
TEST(GameSDKTest, DeniedPermissionsStillInitialiseAndHeldOnesAreNotAskedFor) {
    SdkWorld w(R"({"permissions": {"held": ["android.permission.ACCESS_NETWORK_STATE"],
                   "answers": {"android.permission.WRITE_EXTERNAL_STORAGE": "denied",
                               "android.permission.READ_EXTERNAL_STORAGE": "denied_forever"}, "delay": 0.5}})");
    Prefs().SetInt(kAgree, 1);
    Init init(w);
    ASSERT_TRUE(w.RunUntil([&] { return init.done(); }));
    // This has to be an ASSERT, since the next line indexes the first request and would read past
    // the end of an empty list.
    ASSERT_EQ(platform::Permissions::Requests().size(), 1u);
    EXPECT_EQ(platform::Permissions::Requests()[0].size(), 4u);
    EXPECT_EQ(w.Calls("InitSDK"), 1);
    // The wait flag has to drop once the answers are in, whether they were grants or denials.
    EXPECT_FALSE(GameSDK::instance()->waitUserPermission());
}

// The scenario's init list is used up one answer per InitSDK call: two failures and then "ok",
// hence three calls with two gaps between them.
TEST(GameSDKTest, FailedInitialisationIsRetriedOneSecondLater) {
    SdkWorld w(R"({"maker": {"init": ["网络错误", "服务器繁忙", "ok"]}})");
    Prefs().SetInt(kAgree, 1);
    LogCapture log;
    Init init(w);
    std::vector<double> initTimes;
    int seen = 0;
    // The predicate doubles as a probe: RunUntil evaluates it as the frames go by, and whenever
    // the call count has grown it notes the virtual time of that moment.
    ASSERT_TRUE(w.RunUntil([&] {
        if (w.Calls("InitSDK") > seen) {
            seen = w.Calls("InitSDK");
            initTimes.push_back(platform::Time::timeAsDouble());
        }
        return init.done();
    }));
    ASSERT_EQ(initTimes.size(), 3u);
    // Time advances in steps of 0.05 seconds, so a gap can be noticed a frame or two late. A
    // tolerance of 0.11 accepts 1.10 but not 1.15.
    for (std::size_t i = 1; i < initTimes.size(); ++i)
        EXPECT_NEAR(initTimes[i] - initTimes[i - 1], 1.0, 0.11);
    EXPECT_TRUE(log.HasPrefix(LogType::Log, "SDK Initialize Failed, msg=网络错误"));
    EXPECT_TRUE(log.HasPrefix(LogType::Log, "SDK Initialize Failed, msg=服务器繁忙"));
    EXPECT_EQ(platform::Permissions::Requests().size(), 1u) << "the retries are throttled by the timestamp";
}

TEST(GameSDKTest, RefusalWhileInitialisationWaitsQuits) {
    SdkWorld w(R"({"privacy": {"answer": "refuse", "delay": 0.3}})");
    Init init(w);
    // The wait is for the quit request and not for init.done(), because a refusal leaves the
    // routine with nothing to complete.
    ASSERT_TRUE(w.RunUntil([] { return platform::Application::quitRequested(); }));
    EXPECT_EQ(Prefs().GetInt(kAgree, -1), 0);
    EXPECT_FALSE(GameSDK::instance()->IsAgreePrivacy());
    EXPECT_EQ(w.Calls("InitSDK"), 0);
}

// The refusal comes after Initialize has ended, so no routine is waiting for the answer. The new
// value is stored, but neither the quit request nor the initialised flag changes.
TEST(GameSDKTest, SetPrivacyFalseAfterInitialisationOnlyStores) {
    SdkWorld w;
    Init init(w);
    ASSERT_TRUE(w.RunUntil([&] { return init.done(); }));
    GameSDK::instance()->SetPrivacy(false);
    // Forty frames are two virtual seconds, which gives a quit request that came with a delay time
    // to show up.
    w.world.RunFrames(40);
    EXPECT_FALSE(platform::Application::quitRequested());
    EXPECT_EQ(Prefs().GetInt(kAgree, -1), 0);
    EXPECT_TRUE(GameSDK::instance()->IsSDKInit());
}

// Four messages arrive together: one with JSON, one with an empty text, one with no text at all
// and one for a method that has no receiver. None of them may disturb the others.
TEST(GameSDKTest, SdkMessagesReachTheScriptsUnchanged) {
    SdkWorld w(R"({"maker": {"messages": [{"at": 0.5, "method": "OnLoginNotify", "text": "{\"uid\": 7}"},
                                          {"at": 0.5, "method": "OnPayNotify", "text": ""},
                                          {"at": 0.5, "method": "OnLogoutNotify"},
                                          {"at": 0.5, "method": "OnWhatever", "text": "x"}]}})");
    LogCapture log;
    Init init(w);
    // Initialize may end before the messages are delivered, so the condition also asks for two
    // script events.
    ASSERT_TRUE(w.RunUntil([&] { return init.done() && w.Events().size() >= 2; }));
    // Texts of any shape, delivered straight to the listener as the activity would send them.
    const std::string odd = std::string("not json \xff\xfe ") + std::string(1, '\0') + "tail";
    // The result is the number of receivers reached: 1 for the boot object and 0 below for a name
    // that no object has. This text holds bytes that are not valid UTF-8 and a zero byte in the
    // middle.
    EXPECT_EQ(platform::NativeMessages::Deliver("__Boot__", "OnRealNameInfoNotify", odd), 1);
    // A missing text is taken as a failure report with an empty message, which is why the log line
    // checked below ends right after "msg=".
    EXPECT_EQ(platform::NativeMessages::Deliver("__Boot__", "OnSDKInitNotify", std::nullopt), 1);
    EXPECT_EQ(platform::NativeMessages::Deliver("__Nowhere__", "OnLoginNotify", "x"), 0);
    EXPECT_EQ(w.CountEvents("SDK_LOGIN_RESULT|{\"uid\": 7}"), 1);
    EXPECT_EQ(w.CountEvents("SDK_Pay_RESULT|"), 1);
    EXPECT_TRUE(log.HasPrefix(LogType::Log, "SDK LoginNotify {\"uid\": 7}"));
    EXPECT_TRUE(
        log.HasPrefix(LogType::Warning, "NativeMessages: \"__Boot__\" has no receiver for OnWhatever"));
    EXPECT_TRUE(log.HasPrefix(LogType::Log, "SDK Initialize Failed, msg="));
    EXPECT_FALSE(GameSDK::instance()->IsSDKInit()) << "a later failure report clears the flag";
    const auto events = w.Events();
    // The prefix "SDK_REALNAME_RESULT|" is 20 characters long, so the name is compared and the odd
    // bytes after it are not. It is the last event because the init report sent after it raises
    // none.
    EXPECT_EQ(events.back().substr(0, 20), "SDK_REALNAME_RESULT|");
}

// With no activity the calls are logged as errors, and no answer can arrive to end the wait. A
// hundred frames are five virtual seconds, after which the routine must still be running.
TEST(GameSDKTest, WithoutAnActivityCallsAreLoggedAndInitialiseNeverEnds) {
    SdkWorld w(R"({"activity": false})");
    LogCapture log;
    Init init(w);
    w.world.RunFrames(100);
    EXPECT_FALSE(init.done());
    EXPECT_TRUE(log.HasPrefix(LogType::Error, "NativeConnect: activity not found; ShowPrivacy not called"));
    // A call that wants a result reports the absent activity through an empty optional.
    EXPECT_FALSE(NativeConnect::CallNative<std::string>("getPackageName", {}).has_value());
}

}  // namespace
