/*
 * Exercises a typed key-value store kept in a JSON file. Setters change memory and mark the store
 * dirty; Save writes a .tmp neighbour and renames it into place, and a new Prefs on the same path
 * reads what is on disk. Tests therefore check persistence by opening a second store rather than
 * asking the first. A bad file shows through WasCorrupt and one logged error, a failed save
 * through the result of Save, the dirty flag and the log. The last test uses the process-wide
 * store, whose state outlives a test.
 */
#include "platform/prefs/prefs.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::Prefs;

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override { m_file = Prefs::FileIn(m_dir); }
    // Declared before m_dir, which is initialised from it. Members are destroyed in reverse, so
    // the folder object also goes last.
    testsupport::TempDir m_tmp{"prefs_test"};
    fs::path m_dir = m_tmp.path();
    fs::path m_file;
    testsupport::LogCapture m_log;
    std::vector<std::string> Errors() const { return m_log.Of(platform::LogType::Error); }
};

TEST_F(PrefsTest, ValuesRoundTripThroughTheFile) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    {
        Prefs prefs(m_file);
        prefs.SetInt("USE_INTRANET_DOWN", 1);
        prefs.SetInt("MIN", std::numeric_limits<int>::min());
        prefs.SetInt("MAX", std::numeric_limits<int>::max());
        prefs.SetFloat("TENTH", 0.1f);
        prefs.SetFloat("BIG", std::numeric_limits<float>::max());
        prefs.SetFloat("TINY", std::numeric_limits<float>::denorm_min());
        prefs.SetFloat("NEG_ZERO", -0.0f);
        // JSON has no number for infinity or NaN, so these three need a form of their own in the
        // file.
        prefs.SetFloat("INF", inf);
        prefs.SetFloat("NEG_INF", -inf);
        prefs.SetFloat("NAN", nan);
        prefs.SetString("MORVA_SDK_PERMISSION_TIMESTAMP", "1700000000");
        prefs.SetString("EMPTY", "");
        prefs.SetString("TEXT", "中文 \"quoted\"\nline\t\\ end");
        prefs.SetString("", "empty key");
        ASSERT_TRUE(prefs.Save());
        EXPECT_FALSE(prefs.IsDirty());
    }
    Prefs prefs(m_file);
    EXPECT_FALSE(prefs.WasCorrupt());
    EXPECT_EQ(prefs.GetInt("USE_INTRANET_DOWN"), 1);
    EXPECT_EQ(prefs.GetInt("MIN"), std::numeric_limits<int>::min());
    EXPECT_EQ(prefs.GetInt("MAX"), std::numeric_limits<int>::max());
    // Compared without tolerance: what the file holds must lead back to the very same float.
    EXPECT_EQ(prefs.GetFloat("TENTH"), 0.1f);
    EXPECT_EQ(prefs.GetFloat("BIG"), std::numeric_limits<float>::max());
    EXPECT_EQ(prefs.GetFloat("TINY"), std::numeric_limits<float>::denorm_min());
    // -0.0 == 0.0 is true and NaN equals nothing, so these two cannot be checked with EXPECT_EQ.
    EXPECT_TRUE(std::signbit(prefs.GetFloat("NEG_ZERO")));
    EXPECT_EQ(prefs.GetFloat("INF"), inf);
    EXPECT_EQ(prefs.GetFloat("NEG_INF"), -inf);
    EXPECT_TRUE(std::isnan(prefs.GetFloat("NAN")));
    EXPECT_EQ(prefs.GetString("MORVA_SDK_PERMISSION_TIMESTAMP"), "1700000000");
    EXPECT_TRUE(prefs.HasKey("EMPTY"));
    EXPECT_EQ(prefs.GetString("EMPTY", "default"), "");
    EXPECT_EQ(prefs.GetString("TEXT"), "中文 \"quoted\"\nline\t\\ end");
    EXPECT_EQ(prefs.GetString(""), "empty key");
    EXPECT_TRUE(Errors().empty());
}

TEST_F(PrefsTest, DefaultsTypesAndDeletion) {
    Prefs prefs(m_file);
    EXPECT_FALSE(prefs.HasKey("A"));
    EXPECT_EQ(prefs.GetInt("A", 7), 7);
    EXPECT_EQ(prefs.GetFloat("A", 2.5f), 2.5f);
    EXPECT_EQ(prefs.GetString("A", "x"), "x");

    prefs.SetInt("A", 3);
    // A value of another type reads as the default, like a missing key.
    EXPECT_EQ(prefs.GetFloat("A", 2.5f), 2.5f);
    EXPECT_EQ(prefs.GetString("A", "x"), "x");
    // A key holds one value of one type: the text replaces the int, which from then on reads as
    // the default.
    prefs.SetString("A", "now text");
    EXPECT_EQ(prefs.GetInt("A", 7), 7);
    EXPECT_EQ(prefs.GetString("A"), "now text");

    prefs.SetFloat("B", 1.5f);
    prefs.DeleteKey("A");
    prefs.DeleteKey("never there");
    EXPECT_FALSE(prefs.HasKey("A"));
    EXPECT_TRUE(prefs.HasKey("B"));
    ASSERT_TRUE(prefs.Save());
    EXPECT_FALSE(Prefs(m_file).HasKey("A"));
    EXPECT_EQ(Prefs(m_file).GetFloat("B"), 1.5f);

    prefs.DeleteAll();
    EXPECT_TRUE(prefs.IsDirty());
    EXPECT_FALSE(prefs.HasKey("B"));
    ASSERT_TRUE(prefs.Save());
    EXPECT_FALSE(Prefs(m_file).HasKey("B"));
}

TEST_F(PrefsTest, UnsavedChangesDoNotReachTheFile) {
    Prefs prefs(m_file);
    prefs.SetInt("A", 1);
    ASSERT_TRUE(prefs.Save());
    prefs.SetInt("A", 2);
    // The second store reads the disk, where the last save left 1; the 2 exists in memory alone.
    EXPECT_EQ(Prefs(m_file).GetInt("A"), 1);
}

TEST_F(PrefsTest, InterruptedSaveKeepsThePreviousFile) {
    struct Case {
        const char* name;
        Prefs::SaveStep step;
    };
    const Case cases[] = {
        {"open", Prefs::SaveStep::Open},
        {"write", Prefs::SaveStep::Write},
        {"sync", Prefs::SaveStep::Sync},
        {"rename", Prefs::SaveStep::Rename},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous turn ended by saving NEW. Without the removal it would be in the old file,
        // and the check below that NEW is absent would fail.
        fs::remove(m_file);
        Prefs prefs(m_file);
        prefs.SetInt("A", 1);
        prefs.SetString("S", "old");
        ASSERT_TRUE(prefs.Save());
        const std::string before = ReadFile(m_file);

        prefs.SetInt("A", 2);
        prefs.SetString("S", std::string(4096, 'n'));  // long enough that a half write is visibly partial
        prefs.SetInt("NEW", 3);
        // Returning true makes Save fail at that step, so each turn breaks off at a different
        // point.
        prefs.SetFaultHook([&](Prefs::SaveStep step) { return step == c.step; });
        m_log.Clear();
        EXPECT_FALSE(prefs.Save());
        ASSERT_EQ(Errors().size(), 1u);
        EXPECT_NE(Errors()[0].find(m_file.string()), std::string::npos) << Errors()[0];

        // A failure at any of the listed steps must leave the old bytes in place, and a fresh
        // store has to open them as if no save had been tried.
        EXPECT_EQ(ReadFile(m_file), before);
        EXPECT_FALSE(fs::exists(m_file.string() + ".tmp"));
        Prefs reopened(m_file);
        EXPECT_FALSE(reopened.WasCorrupt());
        EXPECT_EQ(reopened.GetInt("A"), 1);
        EXPECT_EQ(reopened.GetString("S"), "old");
        EXPECT_FALSE(reopened.HasKey("NEW"));

        // The values stay in memory, so the next save writes them.
        EXPECT_TRUE(prefs.IsDirty());
        EXPECT_EQ(prefs.GetInt("A"), 2);
        prefs.SetFaultHook(nullptr);
        ASSERT_TRUE(prefs.Save());
        EXPECT_EQ(Prefs(m_file).GetInt("NEW"), 3);
    }
}

TEST_F(PrefsTest, PartialTemporaryFileFromACrashIsIgnored) {
    {
        Prefs prefs(m_file);
        prefs.SetInt("A", 1);
        ASSERT_TRUE(prefs.Save());
    }
    const fs::path temp = m_file.string() + ".tmp";
    // Cut off in the middle of an object, as a crash during a write can leave it. Its 2 differs
    // from the saved 1, so reading the wrong file would show.
    WriteFile(temp, "{\"format\": 1, \"values\": {\"A\": {\"int\": 2");
    Prefs prefs(m_file);
    EXPECT_FALSE(prefs.WasCorrupt());
    EXPECT_EQ(prefs.GetInt("A"), 1);

    prefs.SetInt("A", 5);
    ASSERT_TRUE(prefs.Save());
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_EQ(Prefs(m_file).GetInt("A"), 5);
}

TEST_F(PrefsTest, CorruptFileIsReportedTreatedAsEmptyAndKeptUntilSave) {
    struct Case {
        const char* name;
        std::string text;
        const char* why = "";  // part of the reason given
    };
    // Reported columns count from 1. The cut-off text has 25 characters, so the parser meets its
    // end at 26; 1e400 occupies columns 41 to 45. 4294967296 is 2^32, too large for a 32-bit int,
    // and 1e300 fits a double but not a float, whose largest value is about 3.4e38. The binary
    // text is given its length because its first byte is zero, which would end a C string.
    const Case cases[] = {
        {"empty file", ""},
        {"not json", "{\"format\": 1, \"values\": {", "not valid JSON at line 1, column 26"},
        {"number too large for a double", "{\"format\": 1, \"values\": {\"A\": {\"float\": 1e400}}}",
         "not valid JSON at line 1, column 45, key values.A.float: number overflow"},
        {"binary", std::string("\x00\xff\x13", 3)},
        {"array document", "[]"},
        {"no values", "{\"format\": 1}"},
        {"unknown format", "{\"format\": 2, \"values\": {}}"},
        {"int as text", "{\"format\": 1, \"values\": {\"A\": {\"int\": \"1\"}}}"},
        {"int out of range", "{\"format\": 1, \"values\": {\"A\": {\"int\": 4294967296}}}"},
        {"float out of range", "{\"format\": 1, \"values\": {\"A\": {\"float\": 1e300}}}"},
        {"unknown type", "{\"format\": 1, \"values\": {\"A\": {\"bool\": true}}}"},
        {"two types", "{\"format\": 1, \"values\": {\"A\": {\"int\": 1, \"text\": \"x\"}}}"},
        {"one bad entry among good", "{\"format\": 1, \"values\": {\"A\": {\"int\": 1}, \"B\": 5}}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(m_file, c.text);
        m_log.Clear();
        Prefs prefs(m_file);
        EXPECT_TRUE(prefs.WasCorrupt());
        // The last case holds a valid A next to a bad B: one bad entry discards the whole file,
        // not just itself.
        EXPECT_FALSE(prefs.HasKey("A"));
        ASSERT_EQ(Errors().size(), 1u);
        EXPECT_NE(Errors()[0].find("corrupt preferences file"), std::string::npos) << Errors()[0];
        EXPECT_NE(Errors()[0].find(c.why), std::string::npos) << Errors()[0];

        prefs.SetInt("A", 9);
        // Setting a value leaves the damaged file as it was; its content is lost when Save
        // replaces it.
        EXPECT_EQ(ReadFile(m_file), c.text);
        ASSERT_TRUE(prefs.Save());
        EXPECT_FALSE(prefs.WasCorrupt());
        Prefs reopened(m_file);
        EXPECT_FALSE(reopened.WasCorrupt());
        EXPECT_EQ(reopened.GetInt("A"), 9);
    }
}

TEST_F(PrefsTest, MissingFileAndFolderAreCreatedBySave) {
    // Neither folder exists yet, so Save has to create both. A missing file is a normal first
    // start: not corrupt, not dirty and not logged.
    const fs::path file = Prefs::FileIn(m_dir / "not" / "yet");
    Prefs prefs(file);
    EXPECT_FALSE(prefs.WasCorrupt());
    EXPECT_FALSE(prefs.IsDirty());
    prefs.SetString("K", "v");
    ASSERT_TRUE(prefs.Save());
    EXPECT_EQ(Prefs(file).GetString("K"), "v");
    EXPECT_TRUE(Errors().empty());
}

TEST_F(PrefsTest, FileIsPrivateWhateverTheUmask) {
    const fs::path file = Prefs::FileIn(m_dir);
    // A zero umask masks nothing, so the owner-only permissions must come from Save itself. The
    // umask belongs to the whole process and is put back before the ASSERT, which could leave the
    // test early.
    const mode_t old = umask(0);
    Prefs prefs(file);
    prefs.SetInt("K", 1);
    const bool saved = prefs.Save();
    umask(old);
    ASSERT_TRUE(saved);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(PrefsTest, TextThatIsNotUtf8StillSaves) {
    Prefs prefs(m_file);
    prefs.SetString("BAD",
                    "a\xff"
                    "b");
    prefs.SetInt("GOOD", 1);
    ASSERT_TRUE(prefs.Save());
    Prefs reopened(m_file);
    // The byte 0xFF cannot occur in UTF-8 and comes back as EF BF BD, the encoding of U+FFFD. The
    // literals are split because b is a hex digit and would join the escape before it.
    EXPECT_EQ(reopened.GetString("BAD"),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(reopened.GetInt("GOOD"), 1);
}

TEST_F(PrefsTest, StoreWithoutFileKeepsValuesInMemory) {
    Prefs prefs;
    prefs.SetInt("A", 1);
    // Without a file Save writes nothing and still counts as a success.
    EXPECT_TRUE(prefs.Save());
    EXPECT_EQ(prefs.GetInt("A"), 1);
    EXPECT_TRUE(fs::is_empty(m_dir));
}

TEST_F(PrefsTest, SharedStoreOpensThePersistentDataFolder) {
    // Clears whatever earlier tests in the process may have left in the shared store.
    Prefs::Shared().DeleteAll();
    Prefs::Shared().SetInt("BEFORE_OPEN", 1);
    EXPECT_TRUE(Prefs::Shared().Save());  // no file yet: nothing written
    Prefs::OpenShared(m_dir);
    EXPECT_EQ(Prefs::Shared().File(), m_dir / "prefs.json");
    // Opening replaces the values held in memory instead of merging them with the file's.
    EXPECT_FALSE(Prefs::Shared().HasKey("BEFORE_OPEN"));
    Prefs::Shared().SetInt("TAPAD_SDK_PERSONAL_ADS", 1);
    ASSERT_TRUE(Prefs::Shared().Save());
    EXPECT_EQ(Prefs(m_dir / "prefs.json").GetInt("TAPAD_SDK_PERSONAL_ADS"), 1);
    // Takes the shared store off this test's file, since the store outlives the fixture.
    Prefs::Shared().Open({});
}

}  // namespace
