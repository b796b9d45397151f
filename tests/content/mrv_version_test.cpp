// The version value: parsing, the comparable value with its carries, the three-part constructors, and the
// installed version read through the host-activity bridge.
#include <gtest/gtest.h>

#include "content/local_asset_bundle_map.h"
#include "content/mrv_version.h"
#include "platform/device/host_activity.h"
#include "platform/settings/settings.h"
#include "support/log_capture.h"

using platform::HostActivity;
using platform::HostObject;
using platform::LogType;
using testsupport::LogCapture;

namespace {

// The fields are signed so that a row can expect a negative part, such as the -3 below.
struct V {
    int major, minor, fix, build;
};

// Uses EXPECT rather than ASSERT, so one bad row reports every wrong field and the rows after it
// still run.
void ExpectFields(const MRVVersion& v, V want, const char* row) {
    EXPECT_EQ(v.MajorValue, want.major) << row;
    EXPECT_EQ(v.MinorValue, want.minor) << row;
    EXPECT_EQ(v.FixValue, want.fix) << row;
    EXPECT_EQ(v.BuildCode, want.build) << row;
}

// A part that cannot be read counts as 0 and leaves its neighbours alone: "1.x.3" gives 1, 0, 3.
// More than four parts instead void the whole text, so "1.2.3.4.5" gives zeros even though each
// part is a good number.
TEST(MRVVersionTest, ParsesText) {
    struct Case {
        const char* row;
        const char* text;
        V want;
    } cases[] = {
        {"three parts", "1.2.37", {1, 2, 37, 0}},
        {"four parts", "1.2.3.15", {1, 2, 3, 15}},
        {"two parts", "1.3", {1, 3, 0, 0}},
        {"one part", "7", {7, 0, 0, 0}},
        {"five parts", "1.2.3.4.5", {0, 0, 0, 0}},
        {"plain text", "hello", {0, 0, 0, 0}},
        {"empty", "", {0, 0, 0, 0}},
        {"white space and signs", " 1 .+2. -3", {1, 2, -3, 0}},
        {"empty parts kept", "1..3", {1, 0, 3, 0}},
        {"trailing dot", "1.2.", {1, 2, 0, 0}},
        {"unparsable part", "1.x.3", {1, 0, 3, 0}},
        {"overflowing part", "1.99999999999.3", {1, 0, 3, 0}},
        {"version file with newline", "1.2.37\n", {1, 2, 37, 0}},
    };
    for (const Case& c : cases) ExpectFields(MRVVersion(std::string(c.text)), c.want, c.row);
}

// Comparison goes through one 32-bit number, major << 24 plus minor << 16 plus fix << 8, with no
// masking of the parts. A fix of 300 is 256 + 44, so it adds one to the minor part and "1.2.300"
// equals "1.3.44". A major of 256 is shifted out entirely, and -1 becomes the same bits as 255.
// The build code has no place in the number.
TEST(MRVVersionTest, ComparesByTheCarryingValue) {
    struct Case {
        const char* row;
        const char* a;
        const char* b;
        int sign;  // sign of a - b
    } cases[] = {
        {"parts of 256 carry", "1.2.300", "1.3.44", 0},
        {"build code ignored", "1.2.7.1", "1.2.7.99", 0},
        {"installed 1.2 code 7 equals 1.2.7", "1.2.7", "1.2.7", 0},
        {"fix", "1.2.8", "1.2.7", 1},
        {"two parts against three", "1.3", "1.2.9", 1},
        {"minor over major", "1.255.255", "2.0.0", -1},
        {"five parts are zero", "1.2.3.4.5", "0.0.0", 0},
        {"major wraps the 32 bits", "256.0.0", "0.0.0", 0},
        {"negative parts wrap", "-1.0.0", "255.0.0", 0},
    };
    // All six operators are checked against the one expected sign, so a change to one of them that
    // disagrees with the others shows up in the row.
    for (const Case& c : cases) {
        MRVVersion a{std::string(c.a)}, b{std::string(c.b)};
        EXPECT_EQ(a == b, c.sign == 0) << c.row;
        EXPECT_EQ(a != b, c.sign != 0) << c.row;
        EXPECT_EQ(a < b, c.sign < 0) << c.row;
        EXPECT_EQ(a <= b, c.sign <= 0) << c.row;
        EXPECT_EQ(a > b, c.sign > 0) << c.row;
        EXPECT_EQ(a >= b, c.sign >= 0) << c.row;
    }
    // 300 << 8 is 76800, which is 65536 + 11264, that is (1 << 16) + (44 << 8); the carry turns
    // minor 2 into 3.
    EXPECT_EQ(MRVVersion(std::string("1.2.300")).ToValue(), (1u << 24) + (3u << 16) + (44u << 8));
}

TEST(MRVVersionTest, ConstructorsAndText) {
    // The numeric constructors keep the low eight bits of major, minor and fix: 257 becomes 1, 258
    // becomes 2 and 0x1ff becomes 255. The build code is not cut, so 70000 stays. Parsing text
    // does no such masking, which is why "1.2.300" still prints 300 below.
    ExpectFields(MRVVersion(257u, 2u, 0x1ffu), {1, 2, 255, 0}, "three masked");
    ExpectFields(MRVVersion(1u, 258u, 3u, 70000u), {1, 2, 3, 70000}, "four, build kept");
    const MRVVersion source(std::string("4.5.6.7"));
    ExpectFields(MRVVersion(source), {4, 5, 6, 7}, "copy");
    ExpectFields(MRVVersion::DefaultValue, {0, 0, 0, 0}, "default");
    // The text has three parts: the build code 9 is left out, so printing and parsing again would
    // lose it.
    EXPECT_EQ(MRVVersion(std::string("1.2.15.9")).ToString(), "1.2.15");
    EXPECT_EQ(MRVVersion(std::string("1.2.300")).ToString(), "1.2.300");
}

// The installed version is kept in a static member and the host activity is installed globally, so
// both outlive a test and have to be put back around each one.
class AppVersionTest : public ::testing::Test {
protected:
    void SetUp() override { MRVVersion::s_LocalVersion.reset(); }
    void TearDown() override {
        MRVVersion::s_LocalVersion.reset();
        HostActivity::Reset();
    }
    // Replaces the installed activity only; a version already kept in `s_LocalVersion` is not
    // touched, which the tests below rely on.
    static void FromSettings(const std::string& json) {
        HostActivity::Install(HostActivity::FromSettings(platform::Settings::FromJsonText(json)));
    }
};

// The code acts as one more part after the name: "1.2" with 15 gives 1.2.15, so the code lands in
// the fix field, while "1.2.3" with 15 puts it in the build field. A code written as text is
// accepted if it is a number.
TEST_F(AppVersionTest, NameAndCodeMakeTheVersion) {
    struct Case {
        const char* row;
        const char* settings;
        V want;
    } cases[] = {
        {"name with two parts",
         R"({"app":{"package_name":"com.x","version_name":"1.2","version_code":15}})",
         {1, 2, 15, 0}},
        {"name with three parts",
         R"({"app":{"package_name":"com.x","version_name":"1.2.3","version_code":15}})",
         {1, 2, 3, 15}},
        {"code as text",
         R"({"app":{"package_name":"com.x","version_name":"1.2","version_code":"7"}})",
         {1, 2, 7, 0}},
    };
    for (const Case& c : cases) {
        // Without this the second row would get the version kept from the first.
        MRVVersion::s_LocalVersion.reset();
        FromSettings(c.settings);
        ExpectFields(MRVVersion::AppVersion(), c.want, c.row);
    }
}

TEST_F(AppVersionTest, MissingPackageInfoGivesZeroAndIsAskedAgain) {
    LogCapture log;
    FromSettings(R"({"app":{"package_name":"com.x"}})");  // no version name: no package info
    EXPECT_EQ(MRVVersion::AppVersion().ToString(), "0.0.0");
    EXPECT_TRUE(log.Has(LogType::Error, "GetLocalVersion PackageInfo not found."));
    // The zero version handed out on failure must not be kept, or a package info that turns up
    // later would never be read.
    EXPECT_FALSE(MRVVersion::s_LocalVersion.has_value());

    // The next call asks again, and keeps what it finally gets.
    FromSettings(R"({"app":{"package_name":"com.x","version_name":"2.0","version_code":3}})");
    EXPECT_EQ(MRVVersion::AppVersion().ToString(), "2.0.3");
    // The activity now says 9.9, but the answer stays 2.0.3 because a successful read is kept.
    FromSettings(R"({"app":{"package_name":"com.x","version_name":"9.9","version_code":9}})");
    EXPECT_EQ(MRVVersion::AppVersion().ToString(), "2.0.3");
}

TEST_F(AppVersionTest, MissingPackageManagerOrActivity) {
    {
        // Each half has its own capture; with a shared one the error from the first half would
        // satisfy the check in the second.
        LogCapture log;
        auto activity = std::make_shared<HostObject>("Activity");
        // Only the package name is answered, so the lookup gets as far as the package manager and
        // stops there.
        activity->SetMethod("getPackageName", [](auto) { return platform::HostValue{std::string("com.x")}; });
        HostActivity::Install(activity);
        EXPECT_FALSE(MRVVersion::GetLocalVersion().has_value());
        EXPECT_TRUE(log.Has(LogType::Error, "GetLocalVersion PackageManager not found."));
        // The name is asked for before the manager, and nothing is called after the manager is
        // found missing.
        EXPECT_EQ(activity->CallLog(), (std::vector<std::string>{"getPackageName", "getPackageManager"}));
    }
    {
        LogCapture log;
        // No activity at all ends in the same error and the same zero version as an activity
        // without a manager.
        HostActivity::Install(nullptr);
        EXPECT_EQ(MRVVersion::AppVersion().ToString(), "0.0.0");
        EXPECT_TRUE(log.Has(LogType::Error, "GetLocalVersion PackageManager not found."));
    }
}

TEST_F(AppVersionTest, PackageInfoOnlyForTheOwnPackage) {
    // The activity is queried directly and never installed, so this checks the bridge itself
    // without the version class.
    auto activity = HostActivity::FromSettings(platform::Settings::FromJsonText(
        R"({"app":{"package_name":"com.x","version_name":"1.2","version_code":4}})"));
    auto manager = activity->CallObject("getPackageManager");
    ASSERT_TRUE(manager);
    const platform::HostValue own[] = {std::string("com.x"), std::int64_t{0}};
    const platform::HostValue other[] = {std::string("com.y"), std::int64_t{0}};
    auto info = manager->CallObject("getPackageInfo", own);
    ASSERT_TRUE(info);
    EXPECT_EQ(std::get<std::string>(info->GetField("versionName")), "1.2");
    EXPECT_EQ(std::get<std::int64_t>(info->GetField("versionCode")), 4);
    EXPECT_FALSE(manager->CallObject("getPackageInfo", other));
    // A version code that is not a number fails as the activity is built, before any package info
    // is asked for.
    EXPECT_THROW(
        HostActivity::FromSettings(platform::Settings::FromJsonText(R"({"app":{"version_code":"x"}})")),
        platform::SettingsError);
}

TEST(LocalAssetBundleMapTest, ReadsAndMaps) {
    std::string error;
    auto map = LocalAssetBundleMap::FromJson(R"({"version":"1.2.37","buildnum":"15","locations":[
        {"PrimaryKey":"lua_0a.zip","InternalId":"/app/Content/bundles/lua_0a.zip"},
        {"PrimaryKey":"ui.zip","InternalId":"/app/ui.zip"},
        {"PrimaryKey":"lua_0a.zip","InternalId":"/elsewhere.zip"}]})",
                                             &error);
    ASSERT_TRUE(map) << error;
    EXPECT_EQ(map->version, "1.2.37");
    EXPECT_EQ(map->buildnum, "15");
    // Three entries with two distinct keys make a count of 2, since the repeated key adds nothing.
    map->MakeMap();
    EXPECT_EQ(map->Count(), 2u);
    EXPECT_TRUE(map->Contains("ui.zip"));
    EXPECT_FALSE(map->Contains("other.zip"));
    EXPECT_EQ(map->GetInternalId("lua_0a.zip"), "/app/Content/bundles/lua_0a.zip");  // the first entry wins
    EXPECT_FALSE(map->GetInternalId("other.zip"));

    struct Case {
        const char* text;
        const char* error;  // part of the error
    };
    // Positions in the messages count from 1. In the last row the second line starts with a space,
    // so 1e400 fills columns 14 to 18 and the overflow is reported at its last digit.
    const Case bad[] = {
        {"[]", "not a JSON object"},
        {"{\"locations\":{}}", "\"locations\" is not an array"},
        {"{\"locations\":[{\"PrimaryKey\":3}]}", "\"PrimaryKey\" is not a text"},
        {"not json", "invalid JSON at line 1, column 2: syntax error"},
        {"{\"version\": \"1\",\n \"buildnum\": 1e400}",
         "invalid JSON at line 2, column 18, key buildnum: number overflow"},
    };
    for (const Case& c : bad) {
        EXPECT_FALSE(LocalAssetBundleMap::FromJson(c.text, &error)) << c.text;
        // Only a part of the message is compared, so its wording around that part may change.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << ": " << error;
    }
}

}  // namespace
