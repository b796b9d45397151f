// Skeleton files through the content build and the content system: gameshell-pack refuses a bad skeleton
// naming the file and the item, and the client refuses the same file at load time with the same line.
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cstdlib>

#include "platform/content/content_catalog.h"
#include "platform/content/content_hash.h"
#include "platform/content/content_system.h"
#include "platform/content/content_test_util.h"
#include "platform/content/skeleton_data_asset.h"
#include "platform/core/world.h"
#include "platform/http/http_client.h"
#include "platform/skeleton/skeleton_fixture.h"
#include "support/temp_dir.h"

using namespace platform;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;
namespace fs = std::filesystem;

namespace {

// Encodes a 2x2 opaque white RGBA image in memory and returns the PNG bytes, so the tests need no
// image file on disk.
std::string Png() {
    const unsigned char px[16] = {255, 255, 255, 255, 255, 255, 255, 255,
                                  255, 255, 255, 255, 255, 255, 255, 255};
    std::string out;
    // The encoder hands its output to the callback, which appends it to the string passed as ctx.
    // The last argument is the row stride: 2 pixels of 4 bytes make 8.
    stbi_write_png_to_func(
        [](void* ctx, void* data, int size) {
            static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size);
        },
        &out, 2, 2, 4, px, 8);
    return out;
}

// The two sprites have the names the fixture's attachments draw from, so the unedited skeleton
// matches this atlas and a region called "ghost" does not.
const char* kAtlas = R"({"page":"test.png","sprites":[{"name":"a","x":0,"y":0,"width":1,"height":1},)"
                     R"({"name":"b","x":1,"y":0,"width":1,"height":1}]})";

// Runs gameshell-pack, returning its exit code and what it printed.
std::pair<int, std::string> Pack(const std::string& args, const fs::path& out) {
    const char* bin = std::getenv("GS_BINARY_DIR");
    // Both output streams go into the file, because the tests look for the tool's error text in
    // what is read back.
    std::string cmd = std::string(bin ? bin : ".") + "/apps/gameshell-pack/gameshell-pack " + args + " >" +
                      out.string() + " 2>&1";
    int rc = std::system(cmd.c_str());
    // The value is passed on just as std::system gave it, so callers compare it only with zero.
    return {rc, ReadFile(out)};
}

class SkeletonContentTest : public ::testing::Test {
protected:
    TempDir tmp;
    // Initialised from tmp, so tmp has to stay declared above it.
    fs::path src = tmp / "src";

    // Lays out a complete source tree in which only the skeleton varies. Calling it again
    // overwrites the same files, which is how the table below reuses one directory for all its
    // cases.
    void Write(const std::string& skeleton) {
        WriteFile(src / "content.json",
                  R"({"version":"1.0.0","groups":[{"name":"spine","include":["**"]}]})");
        WriteFile(src / "spine/test.skel.json", skeleton);
        WriteFile(src / "spine/test.spriteatlas.json", kAtlas);
        WriteFile(src / "spine/test.png", Png());
    }
    // Builds src into tmp/cdn, with the built-in content going to tmp/app. The client test later
    // starts from tmp/app, so the two paths must agree.
    std::pair<int, std::string> Build() {
        return Pack("--key " + std::string(64, 'c') + " build " + src.string() + " --out " +
                        (tmp / "cdn").string() + " --builtin " + (tmp / "app").string() + " --quiet",
                    tmp / "pack.out");
    }
};

TEST_F(SkeletonContentTest, PackRefusesBadSkeletonsNamingFileAndItem) {
    struct Case {
        const char* name;
        std::string doc;
        const char* want;
    };
    // Each bad document is the fixture with a single edit, so the refusal can only come from that
    // edit.
    auto doc = [](auto edit) {
        auto d = skeleton_test::BaseDocument();
        edit(d);
        return d.dump(1);
    };
    // bones[0] is root and bones[1] is lower. Giving root the parent lower closes the loop root,
    // lower, upper, root; any of the three could be named, so that case matches only up to "bone
    // ". The cape timeline is an empty object: the slot's name alone is enough for a refusal.
    const Case cases[] = {
        {"unknown parent", doc([](auto& d) { d["bones"][1]["parent"] = "nobody"; }),
         "spine/test.skel.json: bone \"lower\": unknown parent bone \"nobody\""},
        {"cycle", doc([](auto& d) { d["bones"][0]["parent"] = "lower"; }), "spine/test.skel.json: bone "},
        {"missing region", doc([](auto& d) { d["skins"]["default"]["a"]["a"]["region"] = "ghost"; }),
         "attachment \"a\": region \"ghost\" is missing from the atlas"},
        {"timeline for a missing slot",
         doc([](auto& d) { d["animations"]["walk"]["slots"]["cape"] = nlohmann::json::object(); }),
         "animation \"walk\", slot \"cape\": timeline for a missing slot"},
        {"atlas outside the folder", doc([](auto& d) { d["skeleton"]["atlas"] = "../../etc/x.json"; }),
         "is not a relative path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.doc);
        auto [rc, out] = Build();
        // A non-zero result alone could come from a tool that failed to start, so the message is
        // checked too.
        EXPECT_NE(rc, 0);
        EXPECT_NE(out.find(c.want), std::string::npos) << out;
    }
}

// Runs the client twice with the same code: once on the output of a real build, and once on a
// bundle and catalog put together by hand, which is the way to get a bad skeleton past the packer.
TEST_F(SkeletonContentTest, ClientLoadsAPackedSkeletonWithItsAtlasAndRefusesABadOne) {
    Write(skeleton_test::BaseDocument().dump(1));
    auto [rc, out] = Build();
    ASSERT_EQ(rc, 0) << out;

    // A bundle that did not go through the content build, holding a skeleton with a missing region.
    auto bad = skeleton_test::BaseDocument();
    bad["skins"]["default"]["a"]["a"]["region"] = "ghost";
    fs::path badApp = tmp / "badapp";
    content_test::MakeZip(badApp / "Content/bundles/bad.bundle", {{"spine/test.skel.json", bad.dump()},
                                                                  {"spine/test.spriteatlas.json", kAtlas},
                                                                  {"spine/test.png", Png()}});
    // The catalog entry takes its size and hash from the file as written, so that the bundle
    // itself is in order and the failure comes from the skeleton inside it.
    std::string bytes = ReadFile(badApp / "Content/bundles/bad.bundle");
    ContentCatalog cat;
    cat.version = "1.0.0";
    cat.bundles.push_back(
        {"bad.bundle", bytes.size(), Sha256Hex(bytes), "{AppDataPath}/Content/bundles/bad.bundle"});
    // Ties the address the client asks for to a path inside the bundle. The error names that inner
    // path, not the address.
    cat.locations.push_back({"Assets/Contents/spine/test.skel.json",
                             ResourceType::SkeletonData,
                             "bad.bundle",
                             "spine/test.skel.json",
                             {},
                             {}});
    WriteFile(badApp / "Content/catalog.json", cat.ToJson());

    struct Case {
        const char* name;
        fs::path app;
        bool loads;
        const char* error;
    };
    const Case cases[] = {
        {"packed skeleton", tmp / "app", true, ""},
        {"missing region at load time", badApp, false,
         "spine/test.skel.json: skin \"default\", slot \"a\", attachment \"a\": region \"ghost\" is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        world.SetClock(ClockMode::Virtual);
        HttpClient http;
        // Each case has its own data directory, so nothing stored by the first client can serve
        // the second.
        ContentSystem cs(http, {c.app, tmp / (std::string("data_") + c.name), 4});
        auto init = cs.Initialize();
        // Steps the world, HTTP and content system together until the operation is done. The limit
        // of 2000 frames turns a stuck load into a test failure instead of a hang. Done covers
        // failure as well, so callers look at the status separately.
        auto await = [&](const AsyncOperationBase& op) {
            for (int i = 0; i < 2000 && !op.isDone(); ++i) {
                world.Step();
                http.Pump();
                cs.Pump();
            }
            return op.isDone();
        };
        ASSERT_TRUE(await(init)) << "content system did not initialise within 2000 frames";
        auto load = cs.LoadAssetAsync<SkeletonDataAsset>("Assets/Contents/spine/test.skel.json");
        ASSERT_TRUE(await(load)) << "skeleton load did not finish within 2000 frames";
        if (c.loads) {
            ASSERT_EQ(load.Status(), AsyncOperationStatus::Succeeded) << load.error();
            SkeletonDataAsset* asset = load.Result();
            ASSERT_TRUE(asset->atlas());
            // Only the skeleton was requested; the two sprites of kAtlas show that its atlas came
            // with it.
            EXPECT_EQ(asset->atlas()->spriteCount(), 2);
            EXPECT_TRUE(asset->skeletonData()->FindAnimation("walk"));
            EXPECT_TRUE(asset->FindAnimation("swing"));
        } else {
            EXPECT_EQ(load.Status(), AsyncOperationStatus::Failed);
            // The text is the one the parser gives for the same fault in the JSON tests, here
            // carried through the load operation.
            EXPECT_NE(load.error().find(c.error), std::string::npos) << load.error();
        }
    }
}

}  // namespace
