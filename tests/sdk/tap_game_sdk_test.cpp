// TapGameSDK against device scenarios: sign-in, every compliance code with its event and log line, the
// play-time rule for each age range, payment limits and analytics arguments.
#include <gtest/gtest.h>

#include "platform/sdk/analytics.h"
#include "platform/sdk/tap_sdk.h"
#include "sdk/tap_game_sdk.h"
#include "sdk_test_support.h"

namespace {

using platform::LogType;
using sdktest::SdkWorld;

// Just the three fields that the play-time rule is tested with are set, and the rest stay zero.
// The value does not describe a real calendar date, so it must not be passed through mktime, which
// would recompute the weekday. Days count from 0 for Sunday to 6 for Saturday.
std::tm At(int wday, int hour, int minute) {
    std::tm t{};
    t.tm_wday = wday;
    t.tm_hour = hour;
    t.tm_min = minute;
    return t;
}

// A false result means that Initialize had not ended within the frame limit, so callers assert on
// it before they go on.
bool InitTap(SdkWorld& w) {
    auto handle = w.world.StartRoutine(TapGameSDK::instance()->Initialize());
    return w.RunUntil([&] { return !handle.IsRunning(); });
}

// Login leads on to the compliance check, whose answer comes from the scenario. Each code must
// reach the scripts exactly once and be kept as the last code, but 500 alone counts as passed, and
// 9002 alone ends the TapTap session.
TEST(TapGameSDKTest, EachComplianceCodeGivesItsEventAndLogLine) {
    struct Case {
        int code;
        bool passes;
    };
    const Case cases[] = {{500, true},   {1000, false}, {1001, false}, {1030, false},
                          {1050, false}, {1100, false}, {1200, false}, {9002, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        SdkWorld w("{\"taptap\": {\"compliance\": [" + std::to_string(c.code) + "]}}");
        LogCapture log;
        ASSERT_TRUE(InitTap(w));
        TapGameSDK* tap = TapGameSDK::instance();
        tap->Login();
        const std::string event = "SDK_COMPLIANCE_CHECK|" + std::to_string(c.code);
        // Sign-in and compliance answer in later frames. The compliance event comes last in the
        // chain, so once it is there the rest can be checked without further waiting.
        ASSERT_TRUE(w.RunUntil([&] { return w.CountEvents(event) == 1; }));
        EXPECT_EQ(tap->GetComplimentCode(), c.code);
        EXPECT_EQ(tap->hasCheckedCompliance(), c.passes);
        EXPECT_TRUE(log.HasPrefix(LogType::Log, "SDK OnTapComplianceCheckNotify " + std::to_string(c.code)));
        EXPECT_TRUE(log.HasPrefix(LogType::Log, "Compliance callback code = " + std::to_string(c.code)));
        EXPECT_EQ(tap->GetOpenId(), "openid-demo") << "the openId stays set";
        const auto events = w.Events();
        // The sign-in result is held back until compliance has passed. Code 500 therefore gives
        // two events, the login first and the compliance code second, while any other code in the
        // table gives the compliance event alone.
        if (c.passes) {
            ASSERT_EQ(events.size(), 2u);
            EXPECT_EQ(events[0],
                      "SDK_LOGIN_RESULT|" + platform::TapAccountToJson(platform::DeviceScenario{}.account));
            EXPECT_TRUE(log.HasPrefix(LogType::Log, "登录成功，用户ID：unionid-demo"));
            EXPECT_TRUE(log.HasPrefix(LogType::Log, "SDK LoginNotify {\"access_token\":{\"kid\":\"***\""));
            // The scenario names no account, so the default one signs in, and its macKey is what
            // must not appear in any captured line.
            for (const auto& line : log.Messages())
                EXPECT_EQ(line.find(platform::DeviceScenario{}.account.accessToken.macKey), std::string::npos)
                    << "the access token's secrets are never logged: " << line;
        } else {
            EXPECT_EQ(events.size(), 1u);
        }
        EXPECT_EQ(platform::TapLogin::signedIn(), c.code != 9002) << "9002 signs out of TapTap";
    }
}

// The scenario overrides two account fields and leaves the others at their defaults. The scope
// list turns into one string joined by spaces, and the remaining fields are checked for presence,
// not for value.
TEST(TapGameSDKTest, AccountJsonHasTheLoginSdkFields) {
    SdkWorld w(
        R"({"taptap": {"account": {"openid": "o1", "access_token": {"scope": ["public_profile", "friends"]}}}})");
    const std::string json = platform::TapAccountToJson(platform::DeviceScenario::Current()->account);
    const auto j = nlohmann::json::parse(json);
    EXPECT_EQ(j["openid"], "o1");
    EXPECT_EQ(j["access_token"]["scope"], "public_profile friends");
    for (const char* key : {"kid", "token_type", "mac_key", "mac_algorithm"})
        EXPECT_TRUE(j["access_token"].contains(key));
    for (const char* key : {"unionid", "name", "avatar", "email"}) EXPECT_TRUE(j.contains(key));
}

// GotoStart is an optional global of the scripts. Both rounds use code 1000 and differ only in
// whether the function exists, and its absence must not keep the compliance event from being
// delivered.
TEST(TapGameSDKTest, GotoStartIsCalledOnExitOnlyWhenTheScriptsDefineIt) {
    for (bool defined : {true, false}) {
        SCOPED_TRACE(defined ? "GotoStart defined" : "no GotoStart");
        SdkWorld w(R"({"taptap": {"compliance": [1000]}})");
        // Each round has a new Lua environment, so the definition from the first round cannot leak
        // into the second. It has to be in place before Login.
        if (defined)
            LuaSystem::instance()->lua()->DoStringOrThrow(
                "GOTO = 0 function GotoStart() GOTO = GOTO + 1 end");
        ASSERT_TRUE(InitTap(w));
        TapGameSDK::instance()->Login();
        ASSERT_TRUE(w.RunUntil([&] { return w.CountEvents("SDK_COMPLIANCE_CHECK|1000") == 1; }));
        // A global that was never set prints as "nil", so one query serves both rounds. The "1"
        // also shows that the function was not called twice.
        auto r = LuaSystem::instance()->lua()->DoString("return tostring(GOTO)");
        EXPECT_EQ(r.values[0].AsString(), defined ? "1" : "nil");
    }
}

// Minors may play from 20:00 until just before 21:00 on the tested Friday, Saturday and Sunday:
// 20:05 and 20:30 allow it, 19:59 and 21:00 do not. On the tested Wednesday the rule leaves the
// earlier answer as it was, so that day appears once with each starting value. Age 18 is allowed
// at any hour, -1 signs the player out, and 12, which is no known range, changes nothing.
TEST(TapGameSDKTest, PlayTimeRuleForEachAgeRange) {
    struct Case {
        const char* name;
        int age;
        std::tm when;
        bool before;
        bool after;
        bool signedOut;
    };
    const Case cases[] = {
        {"minor 16 on Saturday 20:30", 16, At(6, 20, 30), false, true, false},
        {"minor 16 on Saturday 21:00", 16, At(6, 21, 0), true, false, false},
        {"minor 8 on Friday 20:05", 8, At(5, 20, 5), false, true, false},
        {"minor 0 on Sunday 19:59", 0, At(0, 19, 59), true, false, false},
        {"minor 16 on Wednesday keeps false", 16, At(3, 20, 30), false, false, false},
        {"minor 16 on Wednesday keeps true", 16, At(3, 10, 0), true, true, false},
        {"adult any time", 18, At(3, 3, 0), false, true, false},
        {"age not determined: signed out", -1, At(6, 20, 30), false, false, true},
        {"unknown range: nothing", 12, At(6, 20, 30), true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SdkWorld w;
        TapGameSDK* tap = TapGameSDK::instance();
        // A new instance starts with false. Applying the adult rule first is how a case gets a
        // starting value of true, as that rule grants play whatever the time is.
        if (c.before) tap->ApplyPlayTimeRule(18, c.when);
        EXPECT_EQ(tap->CanPlayerLogin(), c.before);
        // Sign-outs are counted for the whole process, so the count is read after the setup and
        // the difference is compared.
        const int logouts = platform::TapLogin::logoutCount();
        tap->ApplyPlayTimeRule(c.age, c.when);
        EXPECT_EQ(tap->CanPlayerLogin(), c.after);
        EXPECT_EQ(platform::TapLogin::logoutCount() - logouts, c.signedOut ? 1 : 0);
    }
}

// This takes the rule through the full chain of sign-in, compliance and age lookup, where the
// previous test calls it directly. The scenario fixes the device's local time to a Saturday at
// 20:30, so the result does not depend on when the test is run.
TEST(TapGameSDKTest, MinorPassingComplianceOnSaturdayEveningMayPlay) {
    SdkWorld w(R"({"local_time": "2026-12-26T20:30:00", "taptap": {"age_range": 16}})");
    ASSERT_TRUE(InitTap(w));
    TapGameSDK::instance()->Login();
    // Permission to play turns true at the end of the chain, after compliance has passed, so
    // waiting for it covers the check below as well.
    ASSERT_TRUE(w.RunUntil([] { return TapGameSDK::instance()->CanPlayerLogin(); }));
    EXPECT_TRUE(TapGameSDK::instance()->hasCheckedCompliance());
}

TEST(TapGameSDKTest, SignInResultsAndTheExistingAccount) {
    struct Case {
        const char* name;
        const char* scenario;
        const char* line;
        bool checks;
    };
    const Case cases[] = {
        {"cancelled", R"({"taptap": {"login": "cancel"}})", "用户取消登录", false},
        {"failed", R"({"taptap": {"login": "error", "login_error": "timeout"}})",
         "登录失败，出现异常：timeout", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SdkWorld w(c.scenario);
        LogCapture log;
        ASSERT_TRUE(InitTap(w));
        TapGameSDK::instance()->Login();
        // The test is for things that must not happen, so there is no condition to wait for. One
        // virtual second gives a stray event time to appear.
        w.world.RunFrames(20);
        EXPECT_TRUE(log.HasPrefix(LogType::Log, c.line));
        EXPECT_TRUE(w.Events().empty());
        // Neither a cancelled nor a failed sign-in may leave an open ID behind.
        EXPECT_EQ(TapGameSDK::instance()->GetOpenId(), "");
    }
    // The second half looks up an existing session instead of signing in. A player who is already
    // signed in goes straight on to the compliance check, while one who is signed out just gets a
    // log line.
    for (bool signedIn : {true, false}) {
        SCOPED_TRACE(signedIn ? "already signed in" : "signed out");
        SdkWorld w(signedIn ? R"({"taptap": {"signed_in": true}})" : "{}");
        LogCapture log;
        ASSERT_TRUE(InitTap(w));
        auto lookup = w.world.StartRoutine(TapGameSDK::instance()->RunAscyCheckLoginState());
        ASSERT_TRUE(w.RunUntil([&] { return !lookup.IsRunning(); }));
        EXPECT_TRUE(log.HasPrefix(LogType::Log, signedIn ? "用户已登录" : "用户未登录"));
        // Login was not called, so a check recorded here was started by the lookup itself.
        EXPECT_EQ(platform::TapCompliance::StartedFor().size(), signedIn ? 1u : 0u);
    }
}

// The payment answer comes through a callback, but the method returns without waiting for it. An
// answer given during the call decides the result. One that arrives 0.2 seconds later, or four
// frames, is still logged as allowed although the caller has already been told false.
TEST(TapGameSDKTest, PaymentLimitIsTheAnswerAtReturnTime) {
    struct Case {
        const char* name;
        const char* scenario;
        bool allowed;
        const char* line;
    };
    const Case cases[] = {
        {"allowed at once", R"({"taptap": {"payment_limit_status": 1}})", true, "当前充值支付合规"},
        {"refused at once", R"({"taptap": {"payment_limit_status": 0}})", false,
         "当前充值支付不合规，不允许充值"},
        {"allowed too late", R"({"taptap": {"payment_limit_delay": 0.2}})", false, "当前充值支付合规"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SdkWorld w(c.scenario);
        LogCapture log;
        EXPECT_EQ(TapGameSDK::instance()->CheckPaymentLimit(600), c.allowed);
        // Ten frames are half a virtual second, so the delayed answer also gets to write its log
        // line.
        w.world.RunFrames(10);
        EXPECT_TRUE(log.HasPrefix(LogType::Log, c.line));
    }
    // The worlds of the loop have been destroyed by now, so this one can take over the shared
    // state. SubmitPayment gives no result to check, which leaves the log line with the amount
    // appended.
    SdkWorld w;
    LogCapture log;
    TapGameSDK::instance()->SubmitPayment(600);
    w.world.RunFrames(3);
    EXPECT_TRUE(log.HasPrefix(LogType::Log, "上报充值金额成功600"));
}

// Bad arguments are turned away before anything is queued: an empty value, an absent event ID and
// an empty page name, each with its own error line.
TEST(TapGameSDKTest, AnalyticsArgumentsAreChecked) {
    SdkWorld w;
    platform::Analytics::Start("0000000000000000000000d0", "TapTap");
    LogCapture log;
    TapGameSDK* tap = TapGameSDK::instance();
    tap->ReportEventData("level_up", "");
    tap->ReportEventData(std::nullopt, "3");
    tap->ReportPage(true, "");
    // Checking the queue here, before the valid calls, shows that the rejected ones left nothing
    // in it.
    EXPECT_EQ(platform::Analytics::queuedCount(), 0u) << "nothing was sent";
    EXPECT_TRUE(log.HasPrefix(LogType::Error, "TapGameSDK ReportEventData value is invalid."));
    EXPECT_TRUE(log.HasPrefix(LogType::Error, "TapGameSDK ReportEventData eventId is invalid."));
    EXPECT_TRUE(log.HasPrefix(LogType::Error, "TapGameSDK ReportPage pageName is invalid."));
    tap->ReportEventData("level_up", "3");
    tap->ReportPage(true, "shop");
    tap->ReportPage(false, "shop");
    // One event plus the opening and the closing of the page make three entries.
    EXPECT_EQ(platform::Analytics::queuedCount(), 3u);
}

}  // namespace
