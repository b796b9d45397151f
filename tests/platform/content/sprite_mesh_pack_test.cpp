// gameshell-pack computing sprite meshes, and the content system reading them: a content folder with a
// picture and an atlas built into an application's built-in catalog, loaded as the client loads it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/content/asset_bundle.h"
#include "platform/content/content_system.h"
#include "platform/content/sprite_atlas.h"
#include "platform/core/world.h"
#include "platform/http/http_client.h"
#include "sprite_mesh_test_util.h"
#include "support/temp_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using namespace sprite_mesh_test;

// Packs generated pictures with the real tool, then loads them back through the built-in catalog
// to compare each sprite's mesh with the pixels it must cover. A test writes files under src,
// calls Pack, and only after it succeeds calls Start, which opens the application folder Pack
// filled; Load then pumps one asset to completion. Nothing is served over HTTP. The failure test
// stops at Pack and looks for the faulty sprite in its messages. Text turns encoded picture bytes
// into the string WriteFile takes.
std::string Text(const std::vector<std::uint8_t>& b) {
    return {b.begin(), b.end()};
}

class SpriteMeshPack : public ::testing::Test {
protected:
    World world;
    testsupport::TempDir tmp;
    fs::path src = tmp / "src";
    HttpClient http;
    std::unique_ptr<ContentSystem> content;

    // Drops the content system while the HttpClient and world it works with are still alive.
    void TearDown() override { content.reset(); }
    // Packs `src` as one group into an application folder; the tool's exit status, its messages in `output`.
    int Pack(std::string& output) {
        // A single group taking in every path yields a single bundle, which the count at the end
        // of the first test relies on.
        testsupport::WriteFile(src / "content.json",
                               R"({"version":"1.0.0","groups":[{"name":"ui","include":["**"]}]})");
        const char* bin = std::getenv("GS_BINARY_DIR");
        // The log lies beside src, not in it, so the include pattern cannot pack it. The shell
        // truncates it on each run, so output holds only the latest messages.
        const fs::path log = tmp / "pack.log";
        const std::string cmd = std::string(bin ? bin : ".") + "/apps/gameshell-pack/gameshell-pack build " +
                                src.string() + " --out " + (tmp / "cdn").string() + " --builtin " +
                                (tmp / "app").string() + " --quiet >" + log.string() + " 2>&1";
        const int status = std::system(cmd.c_str());
        output = testsupport::ReadFile(log);
        return status;
    }
    // Needs a successful Pack first. A failed ASSERT leaves only this function, so the caller
    // wraps the call in ASSERT_NO_FATAL_FAILURE to stop the test as well.
    void Start() {
        content = std::make_unique<ContentSystem>(http, ContentSystemOptions{tmp / "app", tmp / "data", 4});
        content->Initialize();
        ASSERT_TRUE(content->IsInitialized());
    }
    // Pumps at most 1000 times, so a load that never finishes becomes a test failure. The result
    // is null in that case, and callers check it before use. The handle ends here, while the
    // pointer is used afterwards with content still alive.
    template <class T>
    T* Load(const std::string& rel) {
        auto op = content->LoadAssetAsync<T>("Assets/Contents/" + rel);
        for (int i = 0; i < 1000 && !op.isDone(); ++i) content->Pump();
        EXPECT_TRUE(op.isDone()) << rel << ": the load did not finish";
        EXPECT_EQ(op.Status(), AsyncOperationStatus::Succeeded) << op.error();
        return op.isDone() ? op.Result() : nullptr;
    }
};

TEST_F(SpriteMeshPack, PicturesAndAtlasRegionsLoadWithTheMeshesThePackBuildComputed) {
    auto diamond = Diamond(48);
    testsupport::WriteFile(src / "ui/gem.png", Text(Png(*diamond)));
    // The page: the diamond on the left half, opaque on the right half.
    Texture2D page(96, 48);
    // Columns 0 to 47 copy the diamond and 48 to 95 are fully opaque, so the two regions call for
    // very different meshes from one page.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 96; ++x)
            page.SetPixel32(x, y, x < 48 ? diamond->GetPixel32(x, y) : Color32{10, 20, 30, 255});
    testsupport::WriteFile(src / "ui/atlas/page.png", Text(Png(page)));
    // gem and drawn share the same rectangle; only drawn brings a mesh, so any difference between
    // them comes from the metadata and not from the pixels.
    testsupport::WriteFile(src / "ui/atlas/main.spriteatlas.json", R"({"page":"page.png","sprites":[
        {"name":"gem","x":0,"y":0,"width":48,"height":48},
        {"name":"block","x":48,"y":0,"width":48,"height":48},
        {"name":"drawn","x":0,"y":0,"width":48,"height":48,
         "mesh":{"vertices":[[0,0],[48,0],[24,48]],"triangles":[0,1,2]}}]})");
    // An author's own metadata beside a picture is packed as it stands.
    testsupport::WriteFile(src / "ui/own.png", Text(Png(*diamond)));
    testsupport::WriteFile(src / "ui/own.png.sprite.json",
                           R"({"mesh":{"vertices":[[0,0],[48,0],[48,48]],"triangles":[0,1,2]}})");
    std::string output;
    ASSERT_EQ(Pack(output), 0) << output;
    ASSERT_NO_FATAL_FAILURE(Start());

    const Rect whole(0, 0, 48, 48);
    auto* gem = Load<Sprite>("ui/gem.png");
    ASSERT_NE(gem, nullptr);
    EXPECT_LE(gem->mesh().vertices.size(), 8u);
    // The full rectangle has an area of 2304, so the limit is 1382.4. A small area alone could
    // also come from a mesh that cuts pixels off, which the coverage check after it rules out.
    EXPECT_LT(Area(gem->mesh()), 0.6 * 48 * 48) << "tighter than the rectangle";
    ExpectCoversOpaque(*diamond, whole, gem->mesh());
    EXPECT_EQ(gem->vertices().size(), gem->mesh().vertices.size());

    auto* own = Load<Sprite>("ui/own.png");
    ASSERT_NE(own, nullptr);
    // These are the indices from the hand-written file; a computed mesh would have replaced them.
    EXPECT_EQ(own->triangles(), (std::vector<std::uint16_t>{0, 1, 2}));

    auto* atlas = Load<SpriteAtlas>("ui/atlas/main.spriteatlas.json");
    ASSERT_NE(atlas, nullptr);
    Sprite* regionGem = atlas->GetSprite("gem");
    EXPECT_LT(Area(regionGem->mesh()), 0.6 * 48 * 48);
    ExpectCoversOpaque(*diamond, whole, regionGem->mesh());
    // A region with no transparent pixels must keep its whole area, 48 * 48 = 2304. The drawn
    // triangle has base 48 and height 48, hence 1152.
    EXPECT_NEAR(Area(atlas->GetSprite("block")->mesh()), 48.0 * 48, 1e-3) << "opaque to its edges";
    EXPECT_NEAR(Area(atlas->GetSprite("drawn")->mesh()), 48.0 * 48 / 2, 1e-3) << "its own mesh kept";

    // The metadata files are read with their pictures, never listed as assets of their own.
    EXPECT_TRUE(content->Locate("Assets/Contents/ui/own.png.sprite.json", std::nullopt).empty());
    int bundles = 0;
    for (const auto& f : fs::recursive_directory_iterator(tmp / "app/Content"))
        if (f.path().extension() == ".bundle") {
            ++bundles;
            auto bundle = AssetBundle::LoadFromFile(f.path());
            ASSERT_NE(bundle, nullptr);
            const auto names = bundle->GetAllAssetNames();
            EXPECT_EQ(std::count(names.begin(), names.end(), "ui/gem.png"), 1);
            for (const auto& n : names) EXPECT_EQ(n.find(".sprite.json"), std::string::npos) << n;
            // The test never wrote this file, so its presence shows that the build generated it.
            // Contains finds it although GetAllAssetNames leaves it out.
            ASSERT_TRUE(bundle->Contains("ui/gem.png.sprite.json")) << "stored in the bundle all the same";
        }
    // Also keeps the loop from passing without having looked at any bundle.
    EXPECT_EQ(bundles, 1);
}

TEST_F(SpriteMeshPack, ABadMeshInTheContentFailsTheBuildNamingTheSprite) {
    // A valid 16 by 16 picture that both cases refer to, so the mesh is the only thing wrong in
    // each.
    testsupport::WriteFile(src / "ui/gem.png", Text(Png(*Diamond(16))));
    struct Case {
        const char* name;
        const char* file;
        const char* text;
        const char* message;
    };
    // Positions in the messages count from zero. Three vertices allow indices 0 to 2, so the 7 at
    // position 2 is out of range; in the second case vertex 1 has x = 17 in a picture 16 wide. The
    // expected text stops after 17.0, leaving the rest of the number's format open.
    const Case cases[] = {
        {"atlas region index out of range", "ui/main.spriteatlas.json",
         R"({"page":"gem.png","sprites":[{"name":"coin","x":0,"y":0,"width":16,"height":16,
             "mesh":{"vertices":[[0,0],[16,0],[8,16]],"triangles":[0,1,7]}}]})",
         "ui/main.spriteatlas.json: sprite coin: mesh: triangle index 2 is 7"},
        {"picture metadata outside the rectangle", "ui/gem.png.sprite.json",
         R"({"mesh":{"vertices":[[0,0],[17,0],[8,16]],"triangles":[0,1,2]}})",
         "ui/gem.png.sprite.json: sprite gem: mesh: vertex 1 (17.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::WriteFile(src / c.file, c.text);
        std::string output;
        EXPECT_NE(Pack(output), 0);
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
        // Removed so the next case fails only for its own file. The checks above are EXPECT, not
        // ASSERT, so this line is reached even when one of them fails.
        fs::remove(src / c.file);
    }
}

}  // namespace
}  // namespace platform
