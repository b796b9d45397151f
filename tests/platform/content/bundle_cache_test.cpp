/*
 * Checks a disk cache whose bundles are identified by name, size and SHA-256. The tests write
 * matching or differing bytes to the paths the cache hands out and then ask it to judge them. A
 * download goes from PartialPath through Commit to BundlePath, after which IsCached, Verify and
 * CleanUnreferenced work on the stored copy. Free space is faked through a replaceable function,
 * and catalogs are stored with their URL and hash. Each test has its own TempDir, so no cache
 * state passes between them.
 */
#include "platform/content/bundle_cache.h"

#include <gtest/gtest.h>

#include "content_test_util.h"
#include "platform/content/content_hash.h"

using namespace platform;
using content_test::ReadFile;
using content_test::TempDir;
using content_test::WriteFile;

namespace {

// Size and hash are computed from the data, so the location describes exactly these bytes and any
// other content must fail against it.
ResourceLocation BundleOf(const std::string& name, const std::string& data) {
    ResourceLocation b;
    b.PrimaryKey = name;
    b.Type = ResourceType::Bundle;
    b.Size = data.size();
    b.Hash = Sha256Hex(data);
    return b;
}

}  // namespace

TEST(BundleCache, CommitVerifiesThenRenames) {
    TempDir dir;
    BundleCache cache(dir / "cache");
    const std::string data = "zip bytes";
    ResourceLocation b = BundleOf("ui.zip", data);
    struct Case {
        const char* name;
        std::string written;
        bool ok;
        const char* errorPart;
    };
    const Case cases[] = {
        {"short file", data.substr(0, 4), false, "size mismatch"},
        {"same size, other bytes", "zip BYTES", false, "SHA-256 mismatch"},
        {"right file", data, true, ""},
    };
    // The rows share one cache and the good file comes last, since a successful commit would make
    // IsCached true for the rows after it. The 4-byte file fails on size against the expected 9,
    // while the second has the right size and is caught only by its hash.
    for (const auto& c : cases) {
        auto temp = cache.PartialPath(b);
        WriteFile(temp, c.written);
        const Status committed = cache.Commit(b, temp);
        const std::string& error = committed.message();
        EXPECT_EQ(committed.ok(), c.ok) << c.name << ": " << error;
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.name << ": " << error;
        EXPECT_FALSE(std::filesystem::exists(temp)) << c.name << ": the temporary file must be gone";
        EXPECT_EQ(cache.IsCached(b), c.ok) << c.name;
    }
    EXPECT_EQ(ReadFile(cache.BundlePath(b)), data);
}

TEST(BundleCache, VerifyRemovesACorruptedCopy) {
    TempDir dir;
    BundleCache cache(dir / "cache");
    ResourceLocation b = BundleOf("a.zip", "abcdef");
    WriteFile(cache.BundlePath(b), "abcdeX");  // right size, wrong bytes: IsCached alone cannot tell
    EXPECT_TRUE(cache.IsCached(b));
    // Verify hashes the content and deletes a copy that does not match, so IsCached turns false
    // and the bundle can be stored again.
    const Status corrupted = cache.Verify(b);
    EXPECT_FALSE(corrupted.ok());
    EXPECT_NE(corrupted.message().find("does not match its SHA-256; removed"), std::string::npos)
        << corrupted.message();
    EXPECT_FALSE(cache.IsCached(b));
    WriteFile(cache.BundlePath(b), "abcdef");
    EXPECT_TRUE(cache.Verify(b).ok());
}

TEST(BundleCache, CleanKeepsReferencedBundlesAndTheirPartials) {
    TempDir dir;
    BundleCache cache(dir / "cache");
    ResourceLocation keep = BundleOf("keep.zip", "k1");
    // Same name but different data, so only the hash tells the two apart. Both must be able to lie
    // in the cache at once, and cleaning must drop just the one that is not referenced.
    ResourceLocation oldVersion = BundleOf("keep.zip", "k0");
    ResourceLocation gone = BundleOf("gone.zip", "g");
    ResourceLocation partial = BundleOf("part.zip", "pppp");
    WriteFile(cache.BundlePath(keep), "k1");
    WriteFile(cache.BundlePath(oldVersion), "k0");
    WriteFile(cache.BundlePath(gone), "g");
    WriteFile(cache.PartialPath(partial), "pp");
    // The two removed are the old version and gone.zip. The partial of a referenced bundle
    // survives with its 2 of 4 bytes.
    EXPECT_EQ(cache.CleanUnreferenced({&keep, &partial}), 2u);
    EXPECT_TRUE(cache.IsCached(keep));
    EXPECT_FALSE(cache.IsCached(oldVersion));
    EXPECT_FALSE(std::filesystem::exists(cache.Root() / "bundles" / "gone.zip"));
    EXPECT_EQ(cache.PartialSize(partial), 2u);
}

TEST(BundleCache, FullDiskIsAClearError) {
    TempDir dir;
    BundleCache cache(dir / "cache");
    // The replaced function reports 1 MiB free whatever the real disk holds: 512 KiB then fits and
    // 3 MiB does not. The message counts in units of 1 << 20 bytes, hence 3.00 MB.
    cache.freeSpace = [](const std::filesystem::path&) { return std::optional<std::uint64_t>(1 << 20); };
    EXPECT_TRUE(cache.EnsureSpace(1 << 19).ok());
    const Status full = cache.EnsureSpace(3 << 20);
    const std::string& error = full.message();
    EXPECT_FALSE(full.ok());
    EXPECT_NE(error.find("not enough disk space"), std::string::npos) << error;
    EXPECT_NE(error.find("3.00 MB needed"), std::string::npos) << error;
}

TEST(BundleCache, StoresCatalogsAtomicallyAndClears) {
    TempDir dir;
    BundleCache cache(dir / "cache");
    const Status named = cache.StoreCatalog("https://cdn/x/catalog_1.2.3.json", "{}", "hash");
    ASSERT_TRUE(named.ok()) << named.message();
    // A space and a question mark in the last part of the URL must not make storing fail. The test
    // fixes no file name for this one, only that it is listed.
    const Status weird = cache.StoreCatalog("https://cdn/x/weird name?.json", "{}", "h2");
    ASSERT_TRUE(weird.ok()) << weird.message();
    auto cats = cache.Catalogs();
    ASSERT_EQ(cats.size(), 2u);
    bool sawNamed = false;
    // The loop assumes no order in the listing, and sawNamed catches the case where no entry
    // matched and nothing was compared.
    for (const auto& c : cats) {
        if (c.file.filename() == "catalog_1.2.3.json") {
            sawNamed = true;
            EXPECT_EQ(c.url, "https://cdn/x/catalog_1.2.3.json");
            EXPECT_EQ(c.hash, "hash");
        }
    }
    EXPECT_TRUE(sawNamed);
    EXPECT_TRUE(cache.Clear().ok());
    EXPECT_TRUE(cache.Catalogs().empty());
}
