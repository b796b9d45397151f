// Sprite meshes: the quad every sprite starts with, the checks a mesh from content must pass, the tight
// outline computed from a picture's pixels, and the loader reading a picture's or an atlas region's mesh.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <nlohmann/json.hpp>

#include "platform/content/asset_builder.h"
#include "platform/content/sprite_atlas.h"
#include "platform/content/sprite_mesh_import.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/graphics/graphics_module.h"
#include "platform/graphics/sprite.h"
#include "platform/graphics/texture_2d.h"
#include "platform/lua/lua_env.h"
#include "sprite_mesh_test_util.h"

namespace platform {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace sprite_mesh_test;

// The two opposite corners fix the whole rectangle. The 20 by 10 pixel rect with a bottom-middle
// pivot and 10 pixels per unit spans x from -10/10 to 10/10 and y from 0 to 10/10. The uvs ignore
// the pivot and divide page pixels by the page size.
TEST(SpriteMesh, EverySpriteStartsWithItsQuadInWorldUnitsAndUvs) {
    World world;  // sprites find their texture through it
    auto page = std::make_unique<Texture2D>(64, 32);
    auto s = Sprite::Create("coin", Rect(16, 8, 20, 10), {0.5f, 0.0f}, 10.0f);
    s->SetTexture(page.get());
    // Both triangles share the diagonal from corner 0 to corner 2, so the quad needs four vertices
    // and six indices.
    EXPECT_EQ(s->triangles(), (std::vector<std::uint16_t>{0, 1, 2, 2, 3, 0}));
    const std::vector<Vector2> v = s->vertices(), uv = s->uv();
    // Asserted, not just expected, because the lines below index into the vertices.
    ASSERT_EQ(v.size(), 4u);
    // Relative to the pivot (bottom middle), in units of 10 pixels.
    EXPECT_FLOAT_EQ(v[0].x, -1.0f);
    EXPECT_FLOAT_EQ(v[0].y, 0.0f);
    EXPECT_FLOAT_EQ(v[2].x, 1.0f);
    EXPECT_FLOAT_EQ(v[2].y, 1.0f);
    // On the page.
    EXPECT_FLOAT_EQ(uv[0].x, 16.0f / 64);
    EXPECT_FLOAT_EQ(uv[0].y, 8.0f / 32);
    // The far corner is the rect's position plus its size: (16 + 20) / 64 across and (8 + 10) / 32
    // up.
    EXPECT_FLOAT_EQ(uv[2].x, 36.0f / 64);
    EXPECT_FLOAT_EQ(uv[2].y, 18.0f / 32);
}

TEST(SpriteMesh, ScriptsReadTheMesh) {
    RegisterPlatformGraphicsModule();
    World world;
    auto page = std::make_unique<Texture2D>(20, 10);
    auto s = Sprite::Create("flag", Rect(0, 0, 20, 10), {0.0f, 0.0f}, 10.0f);
    s->SetTexture(page.get());
    // Set in pixels from the rect's corner. With the pivot at (0, 0) and 10 pixels per unit, (20,
    // 0) reads as x = 2 in units, and (10, 10) as uv (0.5, 1) on the 20 by 10 page.
    ASSERT_TRUE(s->SetMesh({{{0, 0}, {20, 0}, {10, 10}}, {0, 1, 2}}));
    LuaEnv env;
    ASSERT_TRUE(env.SetGlobal("sprite", s.get()));
    // Lua tables count from 1, so v[2] is the mesh's vertex 1. The values inside the triangle
    // table are not shifted: they still count from 0, and a script that uses them to look up a
    // vertex has to add 1.
    LuaResult r = env.DoString(R"(
        local v, uv, t = sprite.vertices, sprite.uv, sprite.triangles
        assert(#v == 3 and #uv == 3, "three vertices")
        assert(v[2].x == 2 and v[3].y == 1, "world units from the pivot")
        assert(uv[3].x == 0.5 and uv[3].y == 1, "on the texture")
        assert(#t == 3 and t[1] == 0 and t[3] == 2, "indices from 0")
    )",
                               "test");
    EXPECT_TRUE(r.ok) << r.error.ToString();
}

// Each refused mesh breaks one rule and must leave the sprite as it was created, so SetMesh has to
// check the whole mesh before it changes anything.
TEST(SpriteMesh, BadMeshesAreRefusedNamingTheSpriteAndTheQuadStays) {
    struct Case {
        const char* name;
        Sprite::Mesh mesh;
        const char* error;  // null: taken
    };
    // The sprite is 10 by 8, so x may run from 0 to 10 and y from 0 to 8, both ends included. The
    // expected texts are fragments, matched anywhere in the message; they name the position in the
    // list as well as the bad value.
    const Case cases[] = {
        {"a triangle", {{{0, 0}, {10, 0}, {5, 8}}, {0, 1, 2}}, nullptr},
        {"on the far edges", {{{0, 0}, {10, 0}, {10, 8}}, {0, 1, 2}}, nullptr},
        {"index out of range",
         {{{0, 0}, {10, 0}, {5, 8}}, {0, 1, 3}},
         "triangle index 2 is 3, out of range for 3"},
        {"not a multiple of 3", {{{0, 0}, {10, 0}, {5, 8}, {0, 8}}, {0, 1, 2, 2}}, "4 triangle indices"},
        {"vertex outside", {{{0, 0}, {10.5f, 0}, {5, 8}}, {0, 1, 2}}, "vertex 1 (10.5"},
        {"below the rect", {{{0, -1}, {10, 0}, {5, 8}}, {0, 1, 2}}, "vertex 0"},
        {"not a number", {{{0, 0}, {NAN, 0}, {5, 8}}, {0, 1, 2}}, "vertex 1"},
        {"too few vertices", {{{0, 0}, {10, 0}}, {0, 1, 0}}, "at least 3 vertices"},
        {"no triangles", {{{0, 0}, {10, 0}, {5, 8}}, {}}, "no triangles"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rect starts at (4, 4), away from the page's origin. Vertices count from the rect's
        // own corner: (0, 0) is taken although it would lie outside the rect in page coordinates.
        auto s = Sprite::Create("hero", Rect(4, 4, 10, 8));
        Status set = s->SetMesh(c.mesh);
        // A taken mesh replaces the quad, so the vertex count must now be that of the case.
        if (!c.error) {
            EXPECT_TRUE(set) << set.message();
            EXPECT_EQ(s->mesh().vertices.size(), c.mesh.vertices.size());
            continue;
        }
        ASSERT_FALSE(set);
        // rfind with start position 0 can match only at the beginning, so this checks the prefix
        // without searching the rest of the message.
        EXPECT_EQ(set.message().rfind("sprite hero: mesh: ", 0), 0u) << set.message();
        EXPECT_NE(set.message().find(c.error), std::string::npos) << set.message();
        // The vertex count alone would not tell the quad from the refused mesh with four vertices
        // and four indices. The index count below does.
        EXPECT_EQ(s->mesh().vertices.size(), 4u) << "the quad stays";
        EXPECT_EQ(s->triangles().size(), 6u);
    }
}

// Two demands pull against each other: the area must stay under a share of the region, and no
// opaque pixel may be cut. A mesh that passes one by giving up the other fails here.
TEST(SpriteMesh, TightMeshCoversTheOpaquePixelsWithLessArea) {
    struct Case {
        const char* name;
        Rect region;
        float maxShare;  // of the region's area
    };
    // A diamond page; the second region is its right half, cut off by the region's edge.
    auto page = Diamond(40);
    // A diamond fills about half of its square, 800 of 1600, and its right half fills half of the
    // 20 by 40 region. The limits leave room for pixel steps and simplification. In the 6 by 6
    // corner nothing is opaque, so 1.0 asks just that the mesh be no larger than the region.
    const Case cases[] = {
        {"diamond", Rect(0, 0, 40, 40), 0.62f},
        {"half a diamond", Rect(20, 0, 20, 40), 0.66f},
        {"a corner with nothing opaque", Rect(0, 0, 6, 6), 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Sprite::Mesh m = sprite_mesh::Tight(*page, c.region);
        // The check gets the region's size without its position, so the vertices must count from
        // the region's corner, as they do in a sprite's mesh.
        EXPECT_TRUE(Sprite::CheckMesh("t", {c.region.width, c.region.height}, m)) << "inside the region";
        EXPECT_LE(m.vertices.size(), static_cast<std::size_t>(sprite_mesh::kMaxVertices));
        EXPECT_LE(Area(m), c.maxShare * c.region.width * c.region.height);
        ExpectCoversOpaque(*page, c.region, m);
    }
    // A picture opaque to its edges keeps the whole rectangle.
    Texture2D full(8, 6);
    // With all 48 pixels opaque there is nothing to trim, and the area must come back as 8 x 6 =
    // 48.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) full.SetPixel32(x, y, {1, 2, 3, 255});
    EXPECT_NEAR(Area(sprite_mesh::Tight(full, Rect(0, 0, 8, 6))), 48.0, 1e-3);
    // A round picture is simplified to a few vertices and still covers every pixel.
    Texture2D disc(33, 33);
    // Odd size, so that pixel 16 is the exact middle. The radius of 14 reaches from pixel 2 to
    // pixel 30 and leaves two clear pixels on each side.
    for (int y = 0; y < 33; ++y)
        for (int x = 0; x < 33; ++x)
            if ((x - 16) * (x - 16) + (y - 16) * (y - 16) <= 14 * 14) disc.SetPixel32(x, y, {9, 9, 9, 255});
    const Sprite::Mesh round = sprite_mesh::Tight(disc, Rect(0, 0, 33, 33));
    EXPECT_LE(round.vertices.size(), static_cast<std::size_t>(sprite_mesh::kMaxVertices));
    // The disc covers roughly 616 of 1089 pixels, so a limit of 980 leaves much room for a coarse
    // outline but still rules out the full rectangle.
    EXPECT_LT(Area(round), 0.9 * 33 * 33);
    ExpectCoversOpaque(disc, Rect(0, 0, 33, 33), round);
}

// What the loader makes of a picture and of an atlas with the files a pack build leaves beside them.
class SpriteMeshLoad : public ::testing::Test {
protected:
    World world;
    // Stands in for the content store: path to bytes, filled by the tests and read by Build.
    std::map<std::string, Bytes> files;
    std::vector<std::string> errors;
    std::uint64_t hook = 0;

    // The hook captures this fixture, so TearDown must remove it before the fixture goes. Just
    // messages of type Error are kept; other log types don't count against a test.
    void SetUp() override {
        hook = Log::AddHook([this](std::string_view m, std::string_view, LogType t) {
            if (t == LogType::Error) errors.emplace_back(m);
        });
    }
    void TearDown() override { Log::RemoveHook(hook); }
    void Put(const std::string& path, const std::string& text) {
        files[path] = Bytes(text.begin(), text.end());
    }
    // Runs the loader on one entry of files. The main path has to be present, since at() throws
    // otherwise, while a missing sibling comes back as an error status. That is how the loader
    // learns that a picture has no metadata beside it.
    std::unique_ptr<Object> Build(ResourceType type, const std::string& path) {
        SiblingReader sibling = [this](const std::string& p) -> Result<Bytes> {
            auto it = files.find(p);
            if (it == files.end()) return Status::Error("no entry \"" + p + "\"");
            return it->second;
        };
        std::unique_ptr<Object> asset;
        SceneObject* templ = nullptr;
        std::vector<std::unique_ptr<Object>> parts;
        Status built =
            BuildAsset(type, AssetName(path), files.at(path), path, sibling, {}, asset, templ, parts);
        // Expected and not asserted, because the ASSERT macros return without a value and this
        // method has to return one.
        EXPECT_TRUE(built) << built.message();
        // The parts move to the fixture so that pointers to them still hold after Build returns.
        kept.insert(kept.end(), std::make_move_iterator(parts.begin()), std::make_move_iterator(parts.end()));
        return asset;
    }
    // Declared last and so destroyed first, while the world is still there.
    std::vector<std::unique_ptr<Object>> kept;
};

// Bad metadata must not cost the picture: the sprite is still built, keeps its four-vertex quad,
// and one error says so.
TEST_F(SpriteMeshLoad, PicturesReadTheirMetadataOrKeepTheQuad) {
    const Sprite::Mesh tri{{{0, 0}, {8, 0}, {4, 8}}, {0, 1, 2}};
    // The picture is 8 by 8, which lets the triangle reach the far edges, while the vertex at x =
    // 9 in a case below falls outside.
    files["ui/gem.png"] = Png(*Diamond(8));
    struct Case {
        const char* name;
        std::optional<std::string> metadata;  // none: no file beside the picture
        std::size_t vertices;
        const char* logged;
    };
    const Case cases[] = {
        {"content without metadata", std::nullopt, 4, nullptr},
        {"metadata with a mesh", sprite_mesh::Metadata(tri), 3, nullptr},
        {"metadata without a mesh", "{}", 4, nullptr},
        {"a vertex outside", R"({"mesh":{"vertices":[[0,0],[9,0],[4,8]],"triangles":[0,1,2]}})", 4,
         "sprite gem: mesh: vertex 1 (9.0"},
        {"an index out of range", R"({"mesh":{"vertices":[[0,0],[8,0],[4,8]],"triangles":[0,1,5]}})", 4,
         "sprite gem: mesh: triangle index 2 is 5"},
        {"not a mesh", R"({"mesh":{"vertices":[[0,0],[8]],"triangles":[0]}})", 4,
         "sprite gem: mesh.vertices[1]: expected [x, y]"},
        {"not json", "{", 4, "sprite gem: sprite metadata: not a JSON object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Errors and metadata are wiped so that no case sees what the one before it left.
        errors.clear();
        files.erase("ui/gem.png.sprite.json");
        if (c.metadata) Put("ui/gem.png.sprite.json", *c.metadata);
        auto asset = Build(ResourceType::Sprite, "ui/gem.png");
        auto* sprite = dynamic_cast<Sprite*>(asset.get());
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->mesh().vertices.size(), c.vertices);
        if (c.logged) {
            // Asserted because the next lines read the first error. A count of one also rules out
            // a second report of the same fault.
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_NE(errors[0].find(c.logged), std::string::npos) << errors[0];
            EXPECT_NE(errors[0].find("drawn as its rectangle"), std::string::npos) << errors[0];
        } else {
            // The streamed part is evaluated on failure alone, so errors[0] is not touched when
            // the list is empty.
            EXPECT_TRUE(errors.empty()) << errors[0];
        }
    }
}

TEST_F(SpriteMeshLoad, AtlasRegionsCarryTheirMeshesAndABadOneFallsBackToTheQuad) {
    files["ui/atlas.png"] = Png(*Diamond(16));
    // Three regions share one page: one without a mesh, one with a valid mesh, and one whose
    // vertex at y = 12 lies above its 8 pixel height.
    Put("ui/main.spriteatlas.json", R"({"page":"atlas.png","sprites":[
        {"name":"plain","x":0,"y":0,"width":16,"height":16},
        {"name":"tight","x":0,"y":0,"width":16,"height":16,
         "mesh":{"vertices":[[8,0],[16,8],[8,16],[0,8]],"triangles":[0,1,2,2,3,0]}},
        {"name":"broken","x":0,"y":0,"width":8,"height":8,
         "mesh":{"vertices":[[0,0],[8,0],[4,12]],"triangles":[0,1,2]}}]})");
    auto asset = Build(ResourceType::SpriteAtlas, "ui/main.spriteatlas.json");
    auto* atlas = dynamic_cast<SpriteAtlas*>(asset.get());
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->GetSprite("plain")->mesh().vertices.size(), 4u);
    Sprite* tight = atlas->GetSprite("tight");
    ASSERT_EQ(tight->mesh().vertices.size(), 4u);
    EXPECT_FLOAT_EQ(tight->mesh().vertices[1].x, 16.0f);
    EXPECT_FLOAT_EQ(tight->mesh().vertices[1].y, 8.0f);
    // Vertex (16, 8) of a region that starts at the page's corner is 16/16 and 8/16 on the 16 by
    // 16 page.
    EXPECT_FLOAT_EQ(tight->uv()[1].x, 1.0f);
    EXPECT_FLOAT_EQ(tight->uv()[1].y, 0.5f);
    EXPECT_EQ(atlas->GetSprite("broken")->mesh().vertices.size(), 4u);
    ASSERT_EQ(errors.size(), 1u) << "logged once, at load";
    EXPECT_NE(errors[0].find("sprite atlas main.spriteatlas: sprite broken: mesh: vertex 2 (4.0"),
              std::string::npos)
        << errors[0];
    // Asking again must not log again: the mesh was judged at load, not at each lookup.
    atlas->GetSprite("broken");
    EXPECT_EQ(errors.size(), 1u);

    // What the pack tool adds: a tight mesh for the regions without one, the others kept.
    auto page = Diamond(16);
    // Works on the sheet's text and the page's pixels, not on the atlas built above, so its result
    // has to be parsed again before it can be checked.
    auto sheet = sprite_mesh::SheetWithMeshes(
        std::string(files["ui/main.spriteatlas.json"].begin(), files["ui/main.spriteatlas.json"].end()),
        *page);
    ASSERT_TRUE(sheet) << sheet.message();
    auto parsed = SpriteAtlas::ParseSheet(*sheet);
    ASSERT_TRUE(parsed) << parsed.message();
    ASSERT_TRUE(parsed->entries[0].mesh);
    // The region's full rectangle is 256 and the limit 192, so a mesh that was just the quad would
    // fail.
    EXPECT_LT(Area(*parsed->entries[0].mesh), 0.75 * 16 * 16);
    ExpectCoversOpaque(*page, Rect(0, 0, 16, 16), *parsed->entries[0].mesh);
    EXPECT_EQ(parsed->entries[1].mesh->vertices.size(), 4u);
    // The first vertex is still (8, 0) as written in the sheet, a sign that an existing mesh is
    // not computed anew.
    EXPECT_FLOAT_EQ(parsed->entries[1].mesh->vertices[0].x, 8.0f);
    // The broken mesh is not replaced by a computed one. Parsing the sheet still succeeds, and the
    // fault stays with the one entry.
    EXPECT_FALSE(parsed->entries[2].meshError.empty());
}

}  // namespace
}  // namespace platform
