// gameshell-pack new, and the mistakes of a content author that build refuses: each with a clear message
// and nothing half-written.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <regex>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

struct Run {
    int code;
    std::string out, err;
};

// Runs gameshell-pack through the shell and collects its exit code, stdout and stderr. Arguments
// are wrapped in single quotes, so spaces are fine, as in "First Game", but an argument must not
// contain a single quote itself.
Run Pack(const TempDir& dir, const std::vector<std::string>& args) {
    std::string command = GS_PACK_EXE;
    for (const auto& a : args) command += " '" + a + "'";
    // This file lies inside dir, so it turns up in a Listing of that folder and has to be filtered
    // out there.
    const auto errFile = dir / "stderr.txt";
    command += " 2>'" + errFile.string() + "'";
    Run run{};
    FILE* pipe = ::popen(command.c_str(), "r");
    char buffer[4096];
    // The pipe is drained to its end before pclose waits for the program; otherwise a long output
    // could fill the pipe and leave both sides waiting.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
    const int status = ::pclose(pipe);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = ReadFile(errFile);
    return run;
}

// Paths are relative to dir and sorted, because a directory iterator gives no fixed order and two
// listings are compared as vectors.
std::vector<std::string> Listing(const fs::path& dir) {
    std::vector<std::string> out;
    for (auto& e : fs::recursive_directory_iterator(dir)) out.push_back(fs::relative(e.path(), dir).string());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(PackNew, WritesAGameWithFreshDevelopmentValues) {
    TempDir dir("pack_new");
    ASSERT_EQ(Pack(dir, {"new", (dir / "a").string(), "--name", "First Game"}).code, 0);
    // The second game shows that --name is optional and gives a second set of generated values to
    // compare with the first.
    const auto b = Pack(dir, {"new", (dir / "b").string()});
    ASSERT_EQ(b.code, 0) << b.err;
    for (const char* file :
         {"README.md", "content/content.json", "content/Lua/preload.lua", "content/Lua/main.lua",
          "content/scenes/Login.scene", "content/ui/MainWindow.prefab", "content/ui/pictures/logo.png",
          "app/Scenes/Update.json", "app/Resources/UIRoot.json"})
        EXPECT_TRUE(fs::is_regular_file(dir / "a" / file)) << file;
    EXPECT_NE(ReadFile(dir / "a/README.md").find("# First Game"), std::string::npos);
    EXPECT_NE(b.out.find("gameshell-pack serve"), std::string::npos) << b.out;

    const auto a = nlohmann::json::parse(ReadFile(dir / "a/app/settings.json"));
    const auto other = nlohmann::json::parse(ReadFile(dir / "b/app/settings.json"));
    EXPECT_NE(a["_comment"].get<std::string>().find("DEVELOPMENT VALUES"), std::string::npos);
    EXPECT_TRUE(std::regex_match(a["SECRET_KEY"].get<std::string>(), std::regex("[0-9a-f]{64}")));
    EXPECT_TRUE(std::regex_match(a["PROJECT_CODE"].get<std::string>(), std::regex("[0-9]{32}")));
    // The pattern is that of a random (version 4) UUID: the third group starts with 4 and the
    // fourth with 8, 9, a or b.
    EXPECT_TRUE(
        std::regex_match(a["G_UOS_PROJECT_UUID"].get<std::string>(),
                         std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
    // Two games made by the same program must differ in each of these values, so a constant built
    // into a template would fail here.
    for (const char* key : {"SECRET_KEY", "PROJECT_CODE", "G_UOS_PROJECT_UUID"})
        EXPECT_NE(a[key], other[key]) << key << " is not fresh";
    // The key is written to the settings file only, never to the terminal.
    EXPECT_EQ(b.out.find(other["SECRET_KEY"].get<std::string>()), std::string::npos);

    // An existing empty folder is taken over as well.
    fs::create_directory(dir / "empty");
    EXPECT_EQ(Pack(dir, {"new", (dir / "empty").string()}).code, 0);
    EXPECT_TRUE(fs::exists(dir / "empty/content/content.json"));
}

// Each case spoils a fresh game folder, then runs new or build on it: the command fails with the message
// and writes nothing (no output folder, no change to the folder given to new).
TEST(PackNew, AuthorMistakesAreClearErrorsWithNothingWritten) {
    struct Case {
        const char* name;
        // Receives the game folder just after "new" has filled it and makes the one change that
        // the case is about.
        std::function<void(const fs::path& game)> spoil;
        std::vector<std::string> args;  // "GAME" stands for the game folder, "OUT" for the output folder
        const char* message;
    } cases[] = {
        {"new into a non-empty folder",
         [](const fs::path& g) { WriteFile(g / "notes.txt", "mine"); },
         {"new", "GAME"},
         "is not empty"},
        {"new onto a file",
         [](const fs::path& g) { WriteFile(g / "file", "x"); },
         {"new", "GAME/file"},
         "is not a folder"},
        {"build without content.json",
         [](const fs::path& g) { fs::remove(g / "content/content.json"); },
         {"build", "GAME/content", "--out", "OUT", "--app-dir", "GAME/app"},
         "has no content.json"},
        {"manifest naming a missing file",
         [](const fs::path& g) {
             // Lua/main.lua exists and Lua/gone.lua does not, so the message has to pick out the
             // right entry of the list.
             WriteFile(
                 g / "content/content.json",
                 R"({"version": "1.0.0", "groups": [{"name": "lua", "include": ["Lua/main.lua", "Lua/gone.lua"]}]})");
         },
         {"build", "GAME/content", "--out", "OUT", "--app-dir", "GAME/app"},
         "names Lua/gone.lua, which is not in"},
        {"labels rule naming a missing file",
         [](const fs::path& g) {
             WriteFile(g / "content/content.json",
                       R"({"version": "1.0.0", "labels": [{"include": ["ui/gone.png"], "labels": ["x"]}]})");
         },
         {"build", "GAME/content", "--out", "OUT", "--app-dir", "GAME/app"},
         "a labels rule names ui/gone.png, which is not in"},
        {"two files mapped to one key",
         [](const fs::path& g) {
             // The same file name in two folders is enough for a clash: scenes/Login.scene and
             // ui/Login.scene both get the key "Login", without folder or extension.
             fs::copy_file(g / "content/scenes/Login.scene", g / "content/ui/Login.scene");
         },
         {"build", "GAME/content", "--out", "OUT", "--app-dir", "GAME/app"},
         "Login.scene both map to the key \"Login\""},
        {"script that does not compile",
         [](const fs::path& g) { WriteFile(g / "content/Lua/main.lua", "Game.Log('ok')\nlocal x = = 1\n"); },
         {"build", "GAME/content", "--out", "OUT", "--app-dir", "GAME/app"},
         "Lua/main.lua:2:"},
    };
    for (const auto& c : cases) {
        // A new folder for each case, so that neither a spoiled game nor output from an earlier
        // case can affect the next one.
        TempDir dir("pack_mistake");
        const fs::path game = dir / "game";
        ASSERT_EQ(Pack(dir, {"new", game.string()}).code, 0) << c.name;
        c.spoil(game);
        // Taken after the spoiling, so that the test's own change to the game is not counted as
        // something the program wrote.
        const auto before = Listing(dir.path());
        std::vector<std::string> args;
        for (auto a : c.args) {
            // GAME is replaced wherever it stands, so "GAME/content" becomes the content folder of
            // this game. OUT counts only as a whole argument, which keeps the pattern from
            // touching a temporary path that happens to contain those letters.
            a = std::regex_replace(a, std::regex("GAME"), game.string());
            args.push_back(std::regex_replace(a, std::regex("^OUT$"), (dir / "out").string()));
        }
        const auto run = Pack(dir, args);
        EXPECT_NE(run.code, 0) << c.name;
        // Only a fragment is compared, since the full message may hold temporary paths. For the
        // script that does not compile, the fragment also pins the line: the broken statement
        // follows the first newline, hence "Lua/main.lua:2:".
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << ": " << run.err;
        auto after = Listing(dir.path());
        // Pack itself puts stderr.txt into this folder, and the first run did so before the
        // earlier listing was taken. It is removed from both lists so that only the program's own
        // files are compared.
        std::erase(after, "stderr.txt");
        auto expected = before;
        std::erase(expected, "stderr.txt");
        EXPECT_EQ(after, expected) << c.name << ": something was written";
    }
}

}  // namespace
