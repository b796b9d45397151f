/*
 * Checks reading of zip bundles and the refusal of harmful or broken ones. Archives are built with
 * MakeZip, sometimes cut or replaced by plain text, and then opened from a path or from memory.
 * Failures show at two stages: bad entry names and damaged structure make Open fail for the whole
 * archive, while an entry that unpacks too far is refused only when it is read. In both cases the
 * result is false and carries a message.
 */
#include "platform/content/content_bundle.h"

#include <gtest/gtest.h>

#include "content_test_util.h"

using namespace platform;
using content_test::MakeZip;
using content_test::TempDir;

TEST(ContentBundle, ReadsEntries) {
    TempDir dir;
    MakeZip(dir / "a.zip", {{"Lua/main.lua.bytes", "print(1)"}, {"empty.txt", ""}, {"dir/", ""}});
    auto opened = ContentBundle::Open(dir / "a.zip");
    ASSERT_TRUE(opened) << opened.message();
    const ContentBundle& b = **opened;
    // The count of three includes the directory entry "dir/".
    EXPECT_EQ(b.Entries().size(), 3u);
    EXPECT_TRUE(b.Contains("Lua/main.lua.bytes"));
    EXPECT_FALSE(b.Contains("Lua/other"));
    auto main = b.ReadText("Lua/main.lua.bytes");
    EXPECT_EQ(main ? *main : "?", "print(1)");
    auto empty = b.ReadText("empty.txt");
    // The "?" stands for a failed read, so an empty entry that was read properly can be told from
    // an error.
    EXPECT_EQ(empty ? *empty : "?", "");
    auto missing = b.Read("missing");
    EXPECT_FALSE(missing);
    EXPECT_NE(missing.message().find("no entry"), std::string::npos);
}

TEST(ContentBundle, RefusesArchivesWithEscapingEntries) {
    struct Case {
        const char* name;
        const char* entry;
    };
    // The names cover climbing out directly, climbing out after entering a folder, absolute paths,
    // backslashes and drive letters. The last one, "a/..", only leads back to the root and is
    // refused all the same.
    const Case cases[] = {
        {"parent", "../evil.txt"}, {"nested parent", "a/../../evil.txt"},
        {"absolute", "/etc/evil"}, {"backslash parent", "..\\evil"},
        {"drive", "C:/evil"},      {"trailing parent", "a/.."},
    };
    for (const auto& c : cases) {
        TempDir dir;
        // A harmless entry sits beside the bad one to show that a single bad name refuses the
        // whole archive.
        MakeZip(dir / "bad.zip", {{"good.txt", "ok"}, {c.entry, "evil"}});
        auto opened = ContentBundle::Open(dir / "bad.zip");
        EXPECT_FALSE(opened) << c.name;
        EXPECT_NE(opened.message().find("refused entry"), std::string::npos)
            << c.name << ": " << opened.message();

        auto bytes = content_test::ReadFile(dir / "bad.zip");
        // The same bytes go through OpenMemory, so the name check has to hold there too and not
        // only for files on disk.
        std::vector<std::uint8_t> mem(bytes.begin(), bytes.end());
        EXPECT_FALSE(ContentBundle::OpenMemory(mem)) << c.name;
    }
}

TEST(ContentBundle, DamagedArchivesFailCleanly) {
    TempDir dir;
    MakeZip(dir / "a.zip", {{"x.txt", std::string(10000, 'x')}});
    std::string bytes = content_test::ReadFile(dir / "a.zip");
    // Truncated: the central directory is gone.
    content_test::WriteFile(dir / "cut.zip", bytes.substr(0, bytes.size() / 2));
    auto cut = ContentBundle::Open(dir / "cut.zip");
    EXPECT_FALSE(cut);
    EXPECT_FALSE(cut.message().empty());
    // Not a zip at all.
    content_test::WriteFile(dir / "text.zip", "hello");
    EXPECT_FALSE(ContentBundle::Open(dir / "text.zip"));
    // A path that does not exist gives the same kind of failed result as a damaged archive.
    EXPECT_FALSE(ContentBundle::Open(dir / "missing.zip"));
}

// A small archive that unpacks to a huge entry is refused before it is read, with the reason; an entry as
// large but not packed beyond the ratio is read.
TEST(ContentBundle, ZipBombsAreRefusedBeforeTheyCostMemory) {
    TempDir dir;
    // 24u << 20 is 25165824 bytes, the size the error message must quote. Zeros pack to a tiny
    // fraction of that.
    const std::string zeros(24u << 20, '\0');
    std::string noise(2u << 20, '\0');
    std::uint32_t x = 12345;
    // The multiplication wraps at 32 bits, which is well defined for unsigned values, and the
    // fixed seed gives the same noise on every run. The top byte is used because the low bits of
    // such a generator repeat quickly, which would let the data pack.
    for (char& c : noise) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
    MakeZip(dir / "bomb.zip",
            {{"banner.png", zeros}, {"noise.bin", noise}, {"small.txt", std::string(1u << 20, 'a')}});
    auto opened = ContentBundle::Open(dir / "bomb.zip");
    // Opening succeeds although the archive holds a bomb, so its other entries stay readable.
    ASSERT_TRUE(opened) << opened.message();
    const ContentBundle& b = **opened;
    auto bomb = b.Read("banner.png");
    EXPECT_FALSE(bomb);
    const std::string& error = bomb.message();
    EXPECT_NE(error.find("bomb.zip"), std::string::npos) << error;
    EXPECT_NE(error.find("\"banner.png\" is refused"), std::string::npos) << error;
    EXPECT_NE(error.find("unpack to 25165824"), std::string::npos) << error;
    auto read = b.Read("noise.bin");
    EXPECT_EQ(read ? read->size() : 0u, noise.size()) << read.message();
    auto small = b.ReadText("small.txt");
    EXPECT_EQ(small ? *small : "?", std::string(1u << 20, 'a'))
        << "entries below the checked size pack freely";
}
