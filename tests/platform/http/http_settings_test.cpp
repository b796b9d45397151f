// Reading the facility's settings: defaults, values in seconds, refusals.
#include <gtest/gtest.h>

#include "platform/http/http_settings.h"

namespace {

using namespace std::chrono_literals;
using platform::ReadHttpSettings;
using platform::Settings;

// Turns JSON text into Settings, passes them to ReadHttpSettings and checks either the durations
// and counts that come back or the SettingsError thrown instead. The first test reads an empty
// document, then JSON combined with an override. The second walks a table of single bad values,
// where the error text must name the offending key.
TEST(HttpSettingsTest, ReadsValuesAndDefaults) {
    const auto defaults = ReadHttpSettings(Settings::FromJsonText("{}"));
    EXPECT_EQ(defaults.connectTimeout, 15s);
    EXPECT_EQ(defaults.stallTimeout, 30s);
    EXPECT_EQ(defaults.maxConcurrentDownloads, 4);
    EXPECT_TRUE(defaults.caFile.empty());
    EXPECT_EQ(defaults.pumpBudget, 2ms);

    // Fractions of a second must survive the conversion: 2.5 becomes 2500 ms and 0.004 becomes 4
    // ms. The stall time-out is left out of the JSON, so the 45 s read back can come only from the
    // override.
    auto settings = Settings::FromJsonText(
        R"({"http": {"connect_timeout": 2.5, "max_concurrent_downloads": 2, "pump_budget": 0.004}})");
    settings.ApplyOverride("http.stall_timeout=45");
    const auto read = ReadHttpSettings(settings);
    EXPECT_EQ(read.connectTimeout, 2500ms);
    EXPECT_EQ(read.stallTimeout, 45s);
    EXPECT_EQ(read.maxConcurrentDownloads, 2);
    EXPECT_EQ(read.pumpBudget, 4ms);
}

TEST(HttpSettingsTest, RefusesValuesOutOfRange) {
    struct Case {
        const char* name;
        const char* json;
        const char* key;
    };
    const Case cases[] = {
        {"zero connect time-out", R"({"http": {"connect_timeout": 0}})", "http.connect_timeout"},
        {"negative stall time-out", R"({"http": {"stall_timeout": -1}})", "http.stall_timeout"},
        {"not a number", R"({"http": {"stall_timeout": "soon"}})", "http.stall_timeout"},
        {"no downloads", R"({"http": {"max_concurrent_downloads": 0}})", "http.max_concurrent_downloads"},
        {"no pump budget", R"({"http": {"pump_budget": 0}})", "http.pump_budget"},
        {"missing CA file", R"({"http": {"ca_file": "/nonexistent/ca.pem"}})", "http.ca_file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ReadHttpSettings(Settings::FromJsonText(c.json));
            // Reached only when nothing was thrown. ADD_FAILURE records the failure without
            // leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const platform::SettingsError& e) {
            EXPECT_NE(std::string(e.what()).find(c.key), std::string::npos) << e.what();
        }
    }
}

}  // namespace
