#include "platform/content/content_bundle.h"

#include <gtest/gtest.h>

#include "content_test_util.h"

using namespace platform;
using content_test::MakeZip;
using content_test::TempDir;

TEST(ContentBundle, ReadsEntries) {
    TempDir dir;
    MakeZip(dir / "a.zip", {{"Lua/main.lua.bytes", "print(1)"}, {"empty.txt", ""}, {"dir/", ""}});
    std::string error;
    auto b = ContentBundle::Open(dir / "a.zip", &error);
    ASSERT_TRUE(b) << error;
    EXPECT_EQ(b->Entries().size(), 3u);
    EXPECT_TRUE(b->Contains("Lua/main.lua.bytes"));
    EXPECT_FALSE(b->Contains("Lua/other"));
    EXPECT_EQ(b->ReadText("Lua/main.lua.bytes", &error).value_or("?"), "print(1)");
    EXPECT_EQ(b->ReadText("empty.txt", &error).value_or("?"), "");
    EXPECT_FALSE(b->Read("missing", &error));
    EXPECT_NE(error.find("no entry"), std::string::npos);
}

TEST(ContentBundle, RefusesArchivesWithEscapingEntries) {
    struct Case {
        const char* name;
        const char* entry;
    };
    const Case cases[] = {
        {"parent", "../evil.txt"}, {"nested parent", "a/../../evil.txt"},
        {"absolute", "/etc/evil"}, {"backslash parent", "..\\evil"},
        {"drive", "C:/evil"},      {"trailing parent", "a/.."},
    };
    for (const auto& c : cases) {
        TempDir dir;
        MakeZip(dir / "bad.zip", {{"good.txt", "ok"}, {c.entry, "evil"}});
        std::string error;
        EXPECT_FALSE(ContentBundle::Open(dir / "bad.zip", &error)) << c.name;
        EXPECT_NE(error.find("refused entry"), std::string::npos) << c.name << ": " << error;

        auto bytes = content_test::ReadFile(dir / "bad.zip");
        std::vector<std::uint8_t> mem(bytes.begin(), bytes.end());
        EXPECT_FALSE(ContentBundle::OpenMemory(mem, &error)) << c.name;
    }
}

TEST(ContentBundle, DamagedArchivesFailCleanly) {
    TempDir dir;
    MakeZip(dir / "a.zip", {{"x.txt", std::string(10000, 'x')}});
    std::string bytes = content_test::ReadFile(dir / "a.zip");
    std::string error;
    // Truncated: the central directory is gone.
    content_test::WriteFile(dir / "cut.zip", bytes.substr(0, bytes.size() / 2));
    EXPECT_FALSE(ContentBundle::Open(dir / "cut.zip", &error));
    EXPECT_FALSE(error.empty());
    // Not a zip at all.
    content_test::WriteFile(dir / "text.zip", "hello");
    EXPECT_FALSE(ContentBundle::Open(dir / "text.zip", &error));
    EXPECT_FALSE(ContentBundle::Open(dir / "missing.zip", &error));
}

// A small archive that unpacks to a huge entry is refused before it is read, with the reason; an entry as
// large but not packed beyond the ratio is read.
TEST(ContentBundle, ZipBombsAreRefusedBeforeTheyCostMemory) {
    TempDir dir;
    const std::string zeros(24u << 20, '\0');
    std::string noise(2u << 20, '\0');
    std::uint32_t x = 12345;
    for (char& c : noise) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
    MakeZip(dir / "bomb.zip",
            {{"banner.png", zeros}, {"noise.bin", noise}, {"small.txt", std::string(1u << 20, 'a')}});
    std::string error;
    auto b = ContentBundle::Open(dir / "bomb.zip", &error);
    ASSERT_TRUE(b) << error;
    EXPECT_FALSE(b->Read("banner.png", &error));
    EXPECT_NE(error.find("bomb.zip"), std::string::npos) << error;
    EXPECT_NE(error.find("\"banner.png\" is refused"), std::string::npos) << error;
    EXPECT_NE(error.find("unpack to 25165824"), std::string::npos) << error;
    EXPECT_EQ(b->Read("noise.bin", &error).value_or(std::vector<std::uint8_t>{}).size(), noise.size())
        << error;
    EXPECT_EQ(b->ReadText("small.txt", &error).value_or("?"), std::string(1u << 20, 'a'))
        << "entries below the checked size pack freely";
}
