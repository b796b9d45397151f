// LuaStatic: "LogPrint" and "LoadData" from Lua, the save handler with its hash table and key checks, the
// send handler while offline, and the plug-in resolved from its library.
#include <sys/resource.h>
#include <sys/stat.h>

#include "lua_host_fixture.h"
#include "platform/core/private_file.h"

using namespace luahost;
using platform::LogType;

namespace {

// The preload's OnLoadData appends each key and value it is given to `loaded`, so a test can read
// back from Lua what a load delivered.
class LuaStaticTest : public LuaHostTest {
protected:
    LuaSystem* system = nullptr;
    void SetUp() override {
        LuaHostTest::SetUp();
        system = Create(
            {{"preload.lua", "loaded = {} function OnLoadData(k, v) loaded[#loaded + 1] = {k, v} end"}});
    }
    // Calls the save handler directly, without the plug-in, so a test can choose the hash itself.
    // The data goes with an explicit length, while key and hash are null-terminated.
    void Save(const std::string& key, const std::string& data, const char* hash) {
        LuaStatic::SaveData(key.c_str(), reinterpret_cast<const std::uint8_t*>(data.data()),
                            static_cast<std::uint32_t>(data.size()), hash);
    }
};

// Level 0 is an error, 2 a warning, and 3 as well as any unlisted number a plain log line; values
// are joined with tabs. The number must be exactly integral and is not narrowed: 4294967298 is
// 2^32 + 2, which cut to 32 bits would become 2 and log a warning, and 2.7 must not be truncated
// to 2 either.
TEST_F(LuaStaticTest, LogPrintLevelsAndJoining) {
    struct Case {
        const char* name;
        const char* call;
        LogType type;
        const char* text;
    } cases[] = {
        {"warning with values", "LogPrint(2, 'a', 1, nil)", LogType::Warning, "[Lua]a\t1\tnil"},
        {"level alone", "LogPrint(3)", LogType::Log, "[Lua]"},
        {"error level", "LogPrint(0, 'bad')", LogType::Error, "[Lua]bad"},
        {"other level is debug output", "LogPrint(7, 'dbg')", LogType::Log, "[Lua]dbg"},
        {"non-number level counts as 0", "LogPrint('x', 'y')", LogType::Error, "[Lua]y"},
        {"numeric text is not a number", "LogPrint('3', 'y')", LogType::Error, "[Lua]y"},
        {"float holding an integer", "LogPrint(2.0, 'w')", LogType::Warning, "[Lua]w"},
        {"fraction is debug output", "LogPrint(2.7, 'f')", LogType::Log, "[Lua]f"},
        {"NaN is debug output", "LogPrint(0/0, 'n')", LogType::Log, "[Lua]n"},
        {"huge float is debug output", "LogPrint(1e300, 'h')", LogType::Log, "[Lua]h"},
        {"integer beyond int is debug output", "LogPrint(math.maxinteger, 'i')", LogType::Log, "[Lua]i"},
        {"int range wraps nowhere", "LogPrint(4294967298, 'k')", LogType::Log, "[Lua]k"},
        {"tables through tostring", "LogPrint(3, setmetatable({}, {__tostring = function() return 'T' end}))",
         LogType::Log, "[Lua]T"},
    };
    for (const auto& c : cases) {
        // Cleared for each case, since a line left by an earlier one could satisfy the search.
        ClearLogs();
        Run(c.call);
        EXPECT_TRUE(Logged(c.type, c.text)) << c.name;
    }
}

// Two failures inside LogPrint have to surface as ordinary Lua errors: a __tostring that raises,
// and a missing global tostring.
TEST_F(LuaStaticTest, LogPrintErrorsBecomeLuaErrors) {
    auto r = system->lua()->DoString(
        "LogPrint(3, setmetatable({}, {__tostring = function() error('no text') end}))");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.message.find("no text"), std::string::npos) << r.error.message;
    // The script puts tostring back before it raises the caught error again, so the environment
    // stays usable for whatever runs next.
    r = system->lua()->DoString(
        "local t = tostring; tostring = nil; local ok, e = pcall(LogPrint, 3, 'x'); "
        "tostring = t; error(e)");
    EXPECT_NE(r.error.message.find("can not get tostring in print:"), std::string::npos) << r.error.message;
    // Both error paths have run by now, so a value that either of them forgot to pop would show
    // here.
    EXPECT_EQ(lua_gettop(system->lua()->state()), 0) << "nothing left on the stack";
}

TEST_F(LuaStaticTest, LoadDataCases) {
    // The save record [key, value] as the plug-in writes it: ["present", {k = 1, s = "hi"}].
    const std::string record = std::string("\x92\xA7present", 9) + std::string("\x82\xA1k\x01\xA1s\xA2hi", 9);
    // A key maps to the file data/<key>.DAT, so writing this file by hand stands in for an earlier
    // save.
    WriteFile(tmp / "data/present.DAT", record);
    struct Case {
        const char* name;
        const char* call;
        bool result;
    } cases[] = {
        {"missing key", "return LoadData('absent')", false},
        {"blank key", "return LoadData('  ')", false},
        {"nil key", "return LoadData(nil)", false},
        {"escaping key", "return LoadData('../present')", false},
        {"present key", "return LoadData('present')", true},
    };
    // A key that cannot be loaded gives false and no Lua error, so scripts can test the result
    // directly.
    for (const auto& c : cases) EXPECT_EQ(Run(c.call).front().AsBool(), c.result) << c.name;
    // Only the present file reached the plug-in, which handed it to OnLoadData.
    EXPECT_EQ(Run("return #loaded, loaded[1][1], loaded[1][2].k, loaded[1][2].s"),
              (platform::ValueList{1, "present", 1, "hi"}));
    // Leaving the argument out is an error, whereas an explicit nil merely returns false: the
    // handler looks at the number of arguments before it looks at the key.
    const auto r = system->lua()->DoString("return LoadData()");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.message.find("c# LoadData param count is invalid, LoadData(key)"), std::string::npos);
}

// Each step saves to the same key and says whether the file should change. A save is skipped only
// when its non-empty hash equals the one kept from the save before: with one/h1 then two/h1 the
// file still holds "one". A save with an empty hash is written and leaves nothing to match, so h1
// is written again after it.
TEST_F(LuaStaticTest, SaveDedupByHash) {
    struct Step {
        const char* data;
        const char* hash;
        bool written;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"same hash writes once", {{"one", "h1", true}, {"two", "h1", false}}},
        {"different hashes write twice", {{"one", "h1", true}, {"two", "h2", true}}},
        {"empty hashes write every time", {{"one", "", true}, {"two", "", true}, {"three", "", true}}},
        {"empty hash disables the next skip",
         {{"one", "h1", true}, {"two", "", true}, {"three", "h1", true}}},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A new key for each case keeps the hash stored by one case from causing a skip in the
        // next.
        const std::string key = "slot" + std::to_string(n++);
        const fs::path file = tmp / "data" / (key + ".DAT");
        std::string expected;
        for (const auto& s : c.steps) {
            Save(key, s.data, s.hash);
            // A skipped step leaves `expected` at the last written text, so the comparison also
            // catches a write that should not have happened.
            if (s.written) expected = s.data;
            EXPECT_EQ(ReadFile(file), expected) << c.name << " after " << s.data;
        }
    }
}

// The keys cover empty and blank text, Unicode spaces included, and anything that could turn the
// key into a path: separators of either kind, two dots in a row, a leading slash and a drive
// prefix.
TEST_F(LuaStaticTest, InvalidSaveKeysAreRefusedAndNothingIsWritten) {
    const char* keys[] = {"",       "   ",  "../escape",    "a/b",    "a\\b",      "..",    "/etc/passwd",
                          "C:evil", "x..y", "\u3000\u3000", "\u00a0", " \u2003\t", "\u205f"};
    for (const char* key : keys) {
        ClearLogs();
        Save(key, "data", "h");
        EXPECT_TRUE(Logged(LogType::Error, "luaplus call C# SaveData key is invalid!")) << "'" << key << "'";
        // A refused key must not enter the hash table either.
        EXPECT_FALSE(LuaStatic::GS_SAVEDATA_HASH.count(key)) << key;
    }
    // Null key, data and hash together must be refused without a crash.
    LuaStatic::SaveData(nullptr, nullptr, 0, nullptr);
    std::size_t files = 0;
    // The recursive count covers the whole temporary folder, not just data, where an escaping key
    // would land outside; the check after it looks one level higher still.
    for (const auto& e : fs::recursive_directory_iterator(tmp.path())) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 0u);
    EXPECT_FALSE(fs::exists(tmp.path().parent_path() / "escape.DAT"));
}

TEST_F(LuaStaticTest, FailedWriteIsLoggedAndRetriedNextTime) {
    fs::create_directories(tmp / "data/blocked.DAT");  // a folder where the file should go
    // The second save below repeats this key, data and hash. It can only be written if the failure
    // left no hash behind; otherwise it would be skipped as unchanged and the data lost.
    Save("blocked", "data", "h");
    EXPECT_FALSE(LoggedStartingWith(LogType::Error, "[LuaStatic]SaveData cannot write").empty());
    EXPECT_FALSE(LuaStatic::GS_SAVEDATA_HASH.count("blocked")) << "the hash of a failed write is not kept";
    fs::remove(tmp / "data/blocked.DAT");
    Save("blocked", "data", "h");
    EXPECT_EQ(ReadFile(tmp / "data/blocked.DAT"), "data");
}

// A write that fails part-way (here: past the file-size limit) keeps the previous save whole and forgets
// the key's hash, so saving the earlier value again is written rather than skipped as unchanged.
TEST_F(LuaStaticTest, FailedLargerSaveKeepsThePreviousFileAndForgetsTheHash) {
    const fs::path file = tmp / "data/slot.DAT";
    const std::string small(1000, 'a');
    // 200 KiB is well over the 64 KiB limit set below, while the 1000-byte save fits under it.
    const std::string large(200 * 1024, 'b');
    Save("slot", small, "h-small");
    ASSERT_EQ(ReadFile(file), small);

    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit limited = previous;
    // Only the soft limit is lowered. A process may raise that again up to the hard limit, which
    // is what lets the test restore it.
    limited.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored the write returns an error, and that is the path under test.
    platform::IgnoreFileSizeSignal();
    Save("slot", large, "h-large");
    // The limit applies to the whole process, so it is lifted before the checks.
    setrlimit(RLIMIT_FSIZE, &previous);

    EXPECT_FALSE(LoggedStartingWith(LogType::Error, "[LuaStatic]SaveData cannot write").empty());
    EXPECT_EQ(ReadFile(file), small) << "the earlier save survives the failed one";
    EXPECT_FALSE(LuaStatic::GS_SAVEDATA_HASH.count("slot"));
    std::size_t files = 0;
    for (const auto& e : fs::directory_iterator(tmp / "data")) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1u) << "no temporary file left behind";

    // With 10 bytes left in the file, a skipped save would leave it short, and only a real write
    // brings back all 1000.
    fs::resize_file(file, 10);  // tell a rewrite from a skip
    Save("slot", small, "h-small");
    EXPECT_EQ(ReadFile(file), small) << "saving the earlier value again writes it";
}

TEST_F(LuaStaticTest, SavesArePrivateWhateverTheUmask) {
    // With a zero umask no permission bits are masked out, so the owner-only mode has to come from
    // the save code itself. The umask is process-wide and is put back right after the save.
    const mode_t old = umask(0);
    Save("private", "data", "h");
    umask(old);
    EXPECT_EQ(fs::status(tmp / "data/private.DAT").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(LuaStaticTest, ScriptSaveRoundTripsThroughThePlugin) {
    Run("xluaplus.save('profile', {name = 'chef', level = 7, tags = {'a', 'b'}})");
    ASSERT_TRUE(fs::exists(tmp / "data/profile.DAT"));
    ASSERT_EQ(LuaStatic::GS_SAVEDATA_HASH.count("profile"), 1u);
    EXPECT_EQ(LuaStatic::GS_SAVEDATA_HASH["profile"].size(), 40u) << "hex SHA-1";
    const auto before = fs::last_write_time(tmp / "data/profile.DAT");
    // Removing the file makes a skip visible: the repeated save compares hashes and does not look
    // at the disk, so the file stays absent.
    fs::remove(tmp / "data/profile.DAT");
    Run("xluaplus.save('profile', {name = 'chef', level = 7, tags = {'a', 'b'}})");
    EXPECT_FALSE(fs::exists(tmp / "data/profile.DAT")) << "same bytes, same hash: not written again";
    (void)before;
    // A changed level gives other bytes and so another hash, which means the file is written
    // again. This is the test's first load, so its result is loaded[1].
    Run("xluaplus.save('profile', {name = 'chef', level = 8, tags = {'a', 'b'}})");
    EXPECT_TRUE(Run("return LoadData('profile')").front().AsBool());
    EXPECT_EQ(Run("return loaded[1][2].level, loaded[1][2].tags[2]"), (platform::ValueList{8, "b"}));
}

TEST_F(LuaStaticTest, SendWhileOfflineIsDropped) {
    ClearLogs();
    Run("xluaplus.send({hello = 'server'})");
    // Being offline is a normal state for the send handler, so a dropped message must not log an
    // error.
    EXPECT_TRUE(Messages(LogType::Error).empty());
}

TEST_F(LuaStaticTest, PluginComesFromTheConfiguredLibrary) {
    EXPECT_TRUE(fs::exists(LuaStatic::PluginPath())) << LuaStatic::PluginPath();
    // The name only has to contain LUADLL, which leaves room for a platform prefix and suffix
    // around it.
    EXPECT_NE(LuaStatic::PluginPath().filename().string().find(LuaStatic::LUADLL), std::string::npos);
}

TEST_F(LuaStaticTest, CreateClearsTheHashTable) {
    // The table is static and outlives any one environment. A hash left over from an earlier one
    // could make a save in the next look unchanged.
    LuaStatic::GS_SAVEDATA_HASH["k"] = "h";
    system->Close();
    system->Create(Reader({{"preload.lua", ""}}));
    EXPECT_TRUE(LuaStatic::GS_SAVEDATA_HASH.empty());
}

}  // namespace
