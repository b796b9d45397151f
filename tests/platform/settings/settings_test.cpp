/*
 * Pins down how settings are validated, converted, overridden and loaded, and what their errors
 * say. The tests set a text or write a JSON file in a temporary folder, call a getter or loader,
 * and compare the value, or the message that ErrorOf takes from a thrown SettingsError. Values
 * start in a settings file, overrides of the form key=value are laid over them, and the
 * application and persistent data folders are worked out from the result. The last test uses the
 * process-wide current settings and clears them before and after, so the order of tests does not
 * matter.
 */
#include "platform/settings/settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::Form;
using platform::Settings;
using platform::SettingsError;
using platform::SettingsSources;

using testsupport::TempDir;

// Creates the parent folders first, since opening a stream does not. The unnamed stream closes at
// the end of its statement, so the file is complete when the function returns.
void WriteFile(const fs::path& p, std::string_view text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

// A call that succeeds gives "<no error>", which matches none of the expected messages, so a
// missing error fails with a readable comparison. Other exception types pass through and fail the
// test.
std::string ErrorOf(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const SettingsError& e) {
        return e.what();
    }
    return "<no error>";
}

// The round brackets matter: with braces this would be a text of two characters, not 64 times 'a'.
const std::string kHex64(64, 'a');

// The rows sit at the edges of each form. HexBytes(5, 12) counts bytes, so it takes 10 to 24
// digits: 26 digits are 13 bytes and too long, while 11 lie within the range but are odd. The
// moved UUID still has 36 characters, so checking the length alone would let it through.
TEST(Settings, FormsAcceptOnlyTheirStatedShape) {
    struct Case {
        const char* name;
        Form form;
        std::string value;
        bool ok;
    } cases[] = {
        {"hex64", Form::HexChars(64), "0123456789abcdefABCDEF" + std::string(42, '0'), true},
        {"hex64 short", Form::HexChars(64), std::string(63, 'a'), false},
        {"hex64 non-hex", Form::HexChars(64), std::string(63, 'a') + "g", false},
        {"digits32", Form::Digits(32), std::string(32, '7'), true},
        {"digits32 long", Form::Digits(32), std::string(33, '7'), false},
        {"digits32 letter", Form::Digits(32), std::string(31, '7') + "x", false},
        {"uuid", Form::Uuid(), "123e4567-e89b-12d3-A456-426614174000", true},
        {"uuid no dashes", Form::Uuid(), "123e4567e89b12d3a456426614174000", false},
        {"uuid groups moved", Form::Uuid(), "123e456-7e89b-12d3-a456-426614174000", false},
        {"uuid non-hex", Form::Uuid(), "123e4567-e89b-12d3-a456-42661417400g", false},
        {"url", Form::Url(), "https://cdn.example.com", true},
        {"url port", Form::Url(), "http://127.0.0.1:8080", true},
        {"url ipv6", Form::Url(), "http://[::1]:8080", true},
        {"url no scheme", Form::Url(), "cdn.example.com", false},
        {"url no host", Form::Url(), "https://", false},
        {"url bad port", Form::Url(), "https://host:80x", false},
        {"url trailing slash", Form::Url(), "https://cdn.example.com/", false},
        {"url with path", Form::Url(), "https://cdn.example.com/a", false},
        {"url query", Form::Url(), "https://cdn.example.com?x=1", false},
        {"url user", Form::Url(), "https://me@cdn.example.com", false},
        {"url /v1", Form::UrlWithPath("/v1"), "https://api.example.com/v1", true},
        {"url /v1 missing", Form::UrlWithPath("/v1"), "https://api.example.com", false},
        {"url /v2", Form::UrlWithPath("/v1"), "https://api.example.com/v2", false},
        {"hex 5..12 bytes low", Form::HexBytes(5, 12), "0123456789", true},
        {"hex 5..12 bytes high", Form::HexBytes(5, 12), std::string(24, 'f'), true},
        {"hex 5..12 bytes too short", Form::HexBytes(5, 12), "01234567", false},
        {"hex 5..12 bytes too long", Form::HexBytes(5, 12), std::string(26, 'f'), false},
        {"hex 5..12 bytes odd", Form::HexBytes(5, 12), std::string(11, 'f'), false},
    };
    for (const auto& c : cases) {
        Settings s;
        s.Set("K", c.value);
        if (c.ok) {
            // An accepted value comes back unchanged, with the case of its letters kept.
            EXPECT_EQ(s.RequireString("K", c.form), c.value) << c.name;
        } else {
            const auto message = ErrorOf([&] { s.RequireString("K", c.form); });
            EXPECT_NE(message.find("setting 'K'"), std::string::npos) << c.name << ": " << message;
            // Every form brings its own description, and a refusal has to contain it, so a new
            // form needs a text that makes sense in a message.
            EXPECT_NE(message.find(c.form.description), std::string::npos) << c.name << ": " << message;
        }
    }
}

TEST(Settings, ErrorsNameTheKeyAndNeverQuoteSecretForms) {
    Settings s;
    s.Set("SECRET_KEY", "abcdef123");  // hex, wrong length: the value must not leak into the message
    s.Set("CDN_BASE_URL", "ftp//nohost");
    const auto secret = ErrorOf([&] { s.RequireString("SECRET_KEY", Form::HexChars(64)); });
    // The message gives the length in place of the value: "abcdef123" has 9 characters.
    EXPECT_EQ(secret, "setting 'SECRET_KEY': expected 64 hexadecimal characters, got a text of 9 characters");
    // A URL form is not secret, so here the message does quote the value.
    const auto url = ErrorOf([&] { s.RequireString("CDN_BASE_URL", Form::Url()); });
    EXPECT_NE(url.find("setting 'CDN_BASE_URL'"), std::string::npos);
    EXPECT_NE(url.find("'ftp//nohost'"), std::string::npos) << url;
    // An absent key has its own message, without a "got" part, since there is no value to
    // describe.
    EXPECT_EQ(ErrorOf([&] { s.RequireString("PROJECT_CODE", Form::Digits(32)); }),
              "setting 'PROJECT_CODE' is missing (expected 32 decimal digits)");
    // FindString treats the same absent key as a normal case and returns nothing.
    EXPECT_FALSE(s.FindString("PROJECT_CODE", Form::Digits(32)).has_value());
}

TEST(Settings, OverridesUseDottedKeysAndTypedGettersConvertText) {
    auto s = Settings::FromJsonText(R"({"sdk": {"crash": {"appId": "x", "enabled": false}}, "fps": 30,
                                        "scale": 1.5, "name": "demo"})");
    // The value stays a text, which keeps the leading zero that a number would lose.
    s.ApplyOverride("sdk.crash.appId=0123456789");
    s.ApplyOverride("sdk.crash.enabled=true");
    s.ApplyOverride("fps=60");
    // Objects missing on the way to the key are created, here "new" and "deep".
    s.ApplyOverride("new.deep.key=a=b");  // only the first '=' separates
    s.ApplyOverride("empty=");
    EXPECT_EQ(s.GetString("sdk.crash.appId"), "0123456789");
    EXPECT_TRUE(s.GetBool("sdk.crash.enabled", false));
    EXPECT_EQ(s.GetInt("fps", 0), 60);
    EXPECT_DOUBLE_EQ(s.GetDouble("scale", 0), 1.5);
    EXPECT_EQ(s.GetString("new.deep.key"), "a=b");
    // A key set to an empty text counts as present, so the fallback is not used.
    EXPECT_EQ(s.GetString("empty", "fallback"), "");
    EXPECT_EQ(s.GetString("missing", "fallback"), "fallback");
    // A missing parent is treated like a missing key, so this gives the fallback and no error.
    EXPECT_EQ(s.GetInt("missing.deeper", 7), 7);
    EXPECT_EQ(s.GetString("fps"), "60");
    // The overrides changed entries inside the nested object; they neither replaced it nor added
    // flat keys with dots in their names.
    EXPECT_TRUE(s.Json()["sdk"]["crash"].is_object());

    struct Case {
        const char* name;
        // The actions hold s by reference and run only in the loop below, after all the overrides.
        // That is why the messages show '60' for fps and not the 30 of the JSON text.
        std::function<void()> action;
        const char* message;
    } cases[] = {
        {"int from text", [&] { s.GetInt("name", 0); }, "setting 'name': expected an integer, got 'demo'"},
        {"bool from number", [&] { s.GetBool("fps", false); },
         "setting 'fps': expected true or false, got '60'"},
        {"text from object", [&] { s.GetString("sdk"); }, "setting 'sdk': expected a text, got object"},
        {"no equals", [&] { s.ApplyOverride("fps"); }, "invalid --set 'fps': expected key=value"},
        {"empty key", [&] { s.ApplyOverride("=3"); }, "invalid --set '=3': expected key=value"},
        {"through a value", [&] { s.ApplyOverride("fps.x=1"); }, "setting 'fps.x': 'fps' is not an object"},
        {"empty part", [&] { s.ApplyOverride("a..b=1"); }, "setting 'a..b': empty part in the key"},
    };
    // The whole message is compared here, so any change of wording has to be made in the table
    // too.
    for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.action), c.message) << c.name;
}

TEST(Settings, FileErrorsNameTheFile) {
    TempDir dir;
    WriteFile(dir.path() / "bad.json", "{\"a\": ");
    WriteFile(dir.path() / "list.json", "[1, 2]");
    WriteFile(dir.path() / "huge.json", "{\"screen\": {\"width\": 1e400}}");
    // Only the end of the file name and the reason are looked for, because the temporary folder's
    // path differs between runs.
    EXPECT_NE(ErrorOf([&] { Settings::FromFile(dir.path() / "bad.json"); }).find("bad.json': invalid JSON"),
              std::string::npos);
    // A number beyond a double is the library's range error, not its parse error: it is a settings error too.
    EXPECT_NE(ErrorOf([&] {
                  // Column 26 is the last character of the number: 1e400 fills columns 22 to 26 of
                  // the line. The key is given as the path screen.width.
                  Settings::FromFile(dir.path() / "huge.json");
              }).find("huge.json': invalid JSON at line 1, column 26, key screen.width: number overflow"),
              std::string::npos);
    // A list is valid JSON, so this is a separate check on the top level of the file.
    EXPECT_NE(ErrorOf([&] { Settings::FromFile(dir.path() / "list.json"); }).find("must hold a JSON object"),
              std::string::npos);
    // A settings file named outright must exist, unlike one that is merely looked for in the
    // application folder.
    EXPECT_NE(
        ErrorOf([&] { Settings::Load({.settingsFile = dir.path() / "none.json"}); }).find("cannot be read"),
        std::string::npos);
}

TEST(Settings, LoadResolvesFoldersFromCommandLineThenSettings) {
    TempDir dir;
    const auto app = dir.path() / "app";
    // From the application folder "../data" leads to the data folder beside it. The paths are
    // compared as text, so the result has to come back with the ".." already resolved.
    WriteFile(app / "settings.json",
              R"({"SECRET_KEY": ")" + kHex64 + R"(", "PERSISTENT_DATA_DIR": "../data"})");
    // A relative folder given as an override starts from here, while one written in the settings
    // file starts from that file's folder.
    const auto cwd = fs::current_path();

    struct Case {
        const char* name;
        SettingsSources sources;
        fs::path appDir, dataDir;
    } cases[] = {
        {"settings file in the app folder; data folder relative to it",
         {.appDataDir = app},
         app,
         dir.path() / "data"},
        {"command line wins",
         {.appDataDir = app, .persistentDataDir = dir.path() / "cli"},
         app,
         dir.path() / "cli"},
        {"--settings alone: app folder is the file's folder",
         {.settingsFile = app / "settings.json"},
         app,
         dir.path() / "data"},
        {"--set of a folder resolves against the working directory",
         {.appDataDir = app, .overrides = {"PERSISTENT_DATA_DIR=rel"}},
         app,
         cwd / "rel"},
        {"APP_DATA_DIR setting",
         {.settingsFile = app / "settings.json", .overrides = {"APP_DATA_DIR=/opt/game"}},
         "/opt/game",
         dir.path() / "data"},
    };
    // In the APP_DATA_DIR case the data folder is still next to the settings file and not
    // /opt/data: moving the application folder does not change what relative paths in the file
    // refer to.
    for (const auto& c : cases) {
        const auto s = Settings::Load(c.sources);
        EXPECT_EQ(s.AppDataDir(), c.appDir) << c.name;
        EXPECT_EQ(s.PersistentDataDir(), c.dataDir) << c.name;
        // Shows that the settings file was found and read in each case, even where the application
        // folder ends up elsewhere.
        EXPECT_EQ(s.GetString("SECRET_KEY"), kHex64) << c.name;
    }

    // No settings file in the app folder is not an error; a missing persistent folder is, when asked for.
    const auto bare = Settings::Load({.appDataDir = dir.path() / "empty"});
    EXPECT_FALSE(bare.Has("SECRET_KEY"));
    EXPECT_FALSE(bare.HasPersistentDataDir());
    EXPECT_EQ(ErrorOf([&] { bare.PersistentDataDir(); }),
              "no persistent data folder: give --data-dir or the setting PERSISTENT_DATA_DIR");
}

TEST(Settings, CurrentIsProcessWideAndNeverNull) {
    // Setting null puts empty settings in place, so callers can use Current without a null check
    // and get their fallbacks.
    Settings::SetCurrent(nullptr);
    ASSERT_NE(Settings::Current(), nullptr);
    EXPECT_FALSE(Settings::Current()->Has("x"));
    auto s = std::make_shared<Settings>();
    s->Set("x", "1");
    Settings::SetCurrent(s);
    EXPECT_EQ(Settings::Current()->GetInt("x", 0), 1);
    Settings::SetCurrent(nullptr);
}

}  // namespace
