// The scenario file: every key read, defaults giving the happy path, and errors naming the file and the key.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/sdk/device_scenario.h"
#include "tests/shell/log_test_support.h"

namespace {

using platform::DeviceScenario;
using platform::DeviceScenarioError;

// These values are the base for other scenarios: a file states only what differs from them, and
// changing a default changes every scenario that leaves the key out.
TEST(DeviceScenarioTest, DefaultsAreTheHappyPath) {
    const DeviceScenario s = DeviceScenario::Parse("{}", "empty.json");
    EXPECT_TRUE(s.activity);
    EXPECT_EQ(s.privacy, DeviceScenario::PrivacyAnswer::Agree);
    EXPECT_TRUE(s.permissionAnswers.empty());
    EXPECT_EQ(s.initAnswers, std::vector<std::string>{"ok"});
    EXPECT_EQ(s.login, DeviceScenario::LoginAnswer::Ok);
    EXPECT_EQ(s.complianceCodes, std::vector<int>{500});
    EXPECT_EQ(s.ageRange, 18);
    EXPECT_TRUE(s.adsLoadOk);
    EXPECT_EQ(s.adsShow, DeviceScenario::ShowOutcome::Reward);
}

// Privacy, init answers, compliance codes and the ad outcome are set to something other than the
// defaults pinned above, so a key that was skipped would show. Unknown keys are an error, so Parse
// accepting the text also shows that the names not checked below are known. "_comment" is let
// through.
TEST(DeviceScenarioTest, EveryKeyIsRead) {
    const DeviceScenario s = DeviceScenario::Parse(R"({
        "_comment": "all keys", "activity": true, "local_time": "2026-12-26T20:30:00",
        "privacy": {"answer": "ask", "delay": 1.5},
        "permissions": {"answers": {"a": "denied", "b": "denied_forever", "c": "granted"}, "held": ["d"], "delay": 2},
        "maker": {"init": ["err", "ok"], "init_delay": 0.5,
                  "messages": [{"at": 3, "method": "OnPayNotify", "text": "paid"}, {"method": "OnLogoutNotify"}]},
        "taptap": {"login": "cancel", "login_error": "e", "login_delay": 1, "signed_in": true,
                   "account": {"openid": "o", "unionid": "u", "name": "n", "avatar": "a", "email": "m",
                               "access_token": {"kid": "k", "token_type": "t", "mac_key": "mk",
                                                "mac_algorithm": "ma", "scope": ["s1", "s2"]}},
                   "compliance": [1030, 500], "compliance_delay": 0.2, "age_range": 8,
                   "payment_limit_status": 0, "payment_limit_delay": 1, "submit_payment": "error"},
        "ads": {"init_delay": 1, "load": "fail", "load_error_code": 7, "load_error_message": "m", "load_delay": 1,
                "show": "skip", "show_seconds": 4}})",
                                                   "all.json");
    EXPECT_EQ(s.privacy, DeviceScenario::PrivacyAnswer::Ask);
    EXPECT_DOUBLE_EQ(s.privacyDelay, 1.5);
    // "denied_forever" is a separate answer from "denied" and must not collapse into it.
    EXPECT_EQ(s.permissionAnswers.at("b"), platform::PermissionAnswer::DeniedAndDontAskAgain);
    EXPECT_EQ(s.permissionsHeld, std::vector<std::string>{"d"});
    EXPECT_EQ(s.initAnswers, (std::vector<std::string>{"err", "ok"}));
    // An assertion and not an expectation, because the next checks index into the list.
    ASSERT_EQ(s.messages.size(), 2u);
    EXPECT_EQ(s.messages[0].text, "paid");
    // A message without a text keeps it absent, which is not the same as an empty text.
    EXPECT_FALSE(s.messages[1].text.has_value());
    EXPECT_EQ(s.account.accessToken.scope, (std::vector<std::string>{"s1", "s2"}));
    // The codes keep the order of the file, 1030 before 500.
    EXPECT_EQ(s.complianceCodes, (std::vector<int>{1030, 500}));
    EXPECT_FALSE(s.submitPaymentOk);
    EXPECT_EQ(s.adsShow, DeviceScenario::ShowOutcome::Skip);
    ASSERT_TRUE(s.localTime.has_value());
    // The local time is turned into seconds as if it were UTC, whatever the machine's zone: 20813
    // days of 86400 seconds make 1798243200, and 20:30 adds 73800.
    EXPECT_EQ(*s.localTime, 1798317000);
}

// Each text breaks one rule, and the message must contain the part given in the case. Nested keys
// are named by their full path, with an index inside lists, as in maker.messages[0].method.
TEST(DeviceScenarioTest, BadInputNamesTheFileAndTheKey) {
    struct Case {
        const char* name;
        const char* text;
        // Only a part of the message, so wording around it may change without touching the table.
        const char* says;
    };
    const Case cases[] = {
        {"not JSON", "{\"privacy\": ", "bad.json: not valid JSON: line 1"},
        {"number too large", R"({"privacy": {"delay": 1e999}})", "bad.json: not valid JSON: line 1, column"},
        {"not an object", "[1, 2]", "bad.json: \"(top level)\": expected an object"},
        {"unknown top-level key", R"({"privcy": {}})", "bad.json: \"privcy\": unknown key"},
        {"unknown nested key", R"({"taptap": {"account": {"nick": "x"}}})",
         "\"taptap.account.nick\": unknown key"},
        {"unknown answer", R"({"privacy": {"answer": "maybe"}})",
         "\"privacy.answer\": expected one of agree, refuse, ask, got \"maybe\""},
        {"negative delay", R"({"maker": {"init_delay": -1}})", "\"maker.init_delay\": expected a number"},
        {"empty init answers", R"({"maker": {"init": []}})", "\"maker.init\": expected at least one answer"},
        {"message without method", R"({"maker": {"messages": [{"at": 1}]}})", "\"maker.messages[0].method\""},
        {"permission answer", R"({"permissions": {"answers": {"x": "yes"}}})", "\"permissions.answers.x\""},
        {"codes not integers", R"({"taptap": {"compliance": ["500"]}})", "\"taptap.compliance\""},
        {"local time form", R"({"local_time": "Saturday"})", "\"local_time\": expected YYYY-MM-DDTHH:MM:SS"},
        {"wrong type", R"({"activity": "no"})", "\"activity\": expected true or false"},
    };
    for (const Case& c : cases) {
        // Adds the case's name to a failure inside the loop, which would otherwise show only the
        // shared line.
        SCOPED_TRACE(c.name);
        // Only DeviceScenarioError is caught. An exception of the JSON library getting out, for
        // instance for the number 1e999, would fail the test, so Parse has to turn such errors
        // into its own type.
        try {
            DeviceScenario::Parse(c.text, "bad.json");
            // Reached only when Parse returned normally, meaning that the bad text was taken as a
            // scenario.
            ADD_FAILURE() << "accepted";
        } catch (const DeviceScenarioError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}

TEST(DeviceScenarioTest, FileAndSetting) {
    logtest::TempDir dir("scenario");
    const auto file = dir.path() / "s.json";
    // The unnamed stream is closed at the end of this statement, so the text is on disk before
    // FromSettings reads it.
    std::ofstream(file) << R"({"privacy": {"answer": "refuse"}})";
    platform::Settings settings;
    settings.Set("sdk.scenario", file.string());
    EXPECT_EQ(DeviceScenario::FromSettings(settings).privacy, DeviceScenario::PrivacyAnswer::Refuse);
    // Without the setting no file is needed and the defaults apply.
    EXPECT_EQ(DeviceScenario::FromSettings(platform::Settings{}).privacy,
              DeviceScenario::PrivacyAnswer::Agree);
    // A file that is named but missing is an error. Falling back to the defaults would hide a
    // mistyped path behind the happy path.
    settings.Set("sdk.scenario", (dir.path() / "missing.json").string());
    EXPECT_THROW(DeviceScenario::FromSettings(settings), DeviceScenarioError);
}

}  // namespace
