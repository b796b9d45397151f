/*
 * Checks that configuration values are worked out from the current settings and the grey flag at
 * the moment they are read. The fixture installs a complete set of good settings before each test
 * and clears both pieces of shared state afterwards. The tests then flip the flag, swap the
 * settings object or install a broken one, and look at the accessors and at the combined error
 * from the check.
 */
#include "shell/app_config.h"

#include <gtest/gtest.h>

#include "log_test_support.h"
#include "platform/settings/settings.h"

namespace {

using platform::SettingsError;

class AppConfigTest : public ::testing::Test {
protected:
    void SetUp() override { m_Settings = logtest::InstallSettings("/tmp/gs_appconfig"); }
    void TearDown() override {
        // The flag is static and outlives the fixture, so a test that ends with it on would change
        // the URLs seen by the next one.
        AppConfig::G_GREY_MODE = false;
        platform::Settings::SetCurrent(nullptr);
    }
    std::shared_ptr<platform::Settings> m_Settings;
};

TEST_F(AppConfigTest, CdnUrlFollowsGreyModeAtEachUse) {
    struct Case {
        const char* name;
        bool grey;
        const char* expected;
    } cases[] = {
        {"grey", true,
         "https://cdn.example.com/client_api/v1/buckets/123e4567-e89b-12d3-a456-426614174000"
         "/release_by_badge/latest/content"},
        {"normal", false,
         "https://cdn.example.com/client_api/v1/buckets/123e4567-e89b-12d3-a456-426614174000"
         "/release_by_badge/current/content"},
        {"grey again", true,
         "https://cdn.example.com/client_api/v1/buckets/123e4567-e89b-12d3-a456-426614174000"
         "/release_by_badge/latest/content"},
    };
    // The third row repeats the first after a normal one, so a URL cached from either earlier read
    // would fail.
    for (const auto& c : cases) {
        AppConfig::G_GREY_MODE = c.grey;
        EXPECT_EQ(AppConfig::C_CDN_URL(), c.expected) << c.name;
    }
}

TEST_F(AppConfigTest, ValuesComeFromTheCurrentSettings) {
    AppConfig::Check();
    EXPECT_EQ(AppConfig::SECRET_KEY(), logtest::kSecret);
    EXPECT_EQ(AppConfig::PROJECT_CODE(), std::string(32, '1'));
    EXPECT_EQ(AppConfig::C_REMOTE_URL(), "https://api.example.com/v1");
    EXPECT_EQ(AppConfig::G_CONTENT_RELATIVE_PATH, "Assets/Contents/");
    EXPECT_EQ(AppConfig::G_CONTENT_ABSOLUTE_PATH(), "/tmp/gs_appconfig/app/Contents");
    EXPECT_EQ(AppConfig::G_LUA_PROJECT_PATH(), "/tmp/gs_appconfig/app/Lua");

    // Replacing the current settings is seen at the next read.
    auto next = std::make_shared<platform::Settings>(*m_Settings);
    // The change goes into a copy, so the accessors can see it only after SetCurrent installs that
    // copy.
    next->Set("CDN_BASE_URL", "http://127.0.0.1:8080");
    platform::Settings::SetCurrent(next);
    EXPECT_EQ(AppConfig::C_CDN_URL().rfind("http://127.0.0.1:8080/client_api/v1/buckets/", 0), 0u);
}

TEST_F(AppConfigTest, EveryBadSettingIsReportedByName) {
    // G_UOS_PROJECT_UUID is deliberately left unset: a missing value must be reported along with
    // the malformed ones.
    auto bad = std::make_shared<platform::Settings>();
    bad->Set("SECRET_KEY", "nothex");
    bad->Set("PROJECT_CODE", "123");
    bad->Set("CDN_BASE_URL", "https://cdn.example.com/");
    bad->Set("REMOTE_BASE_URL", "https://api.example.com");
    platform::Settings::SetCurrent(bad);
    std::string message;
    // If Check does not throw, message stays empty and each key lookup below fails, so no separate
    // failure is needed here.
    try {
        AppConfig::Check();
    } catch (const SettingsError& e) {
        message = e.what();
    }
    for (const char* key :
         {"SECRET_KEY", "PROJECT_CODE", "G_UOS_PROJECT_UUID", "CDN_BASE_URL", "REMOTE_BASE_URL"})
        EXPECT_NE(message.find("setting '" + std::string(key) + "'"), std::string::npos)
            << key << ": " << message;
    EXPECT_EQ(message.find("nothex"), std::string::npos) << "the secret must not be quoted";
    EXPECT_THROW(AppConfig::SECRET_KEY(), SettingsError);
    EXPECT_THROW(AppConfig::C_CDN_URL(), SettingsError);
    EXPECT_THROW(AppConfig::G_CONTENT_ABSOLUTE_PATH(), SettingsError);
}

}  // namespace
