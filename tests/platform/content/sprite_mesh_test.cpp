// Sprite meshes: the quad every sprite starts with, the checks a mesh from content must pass, the tight
// outline computed from a picture's pixels, and the loader reading a picture's or an atlas region's mesh.
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cmath>
#include <map>
#include <nlohmann/json.hpp>

#include "platform/content/asset_builder.h"
#include "platform/content/sprite_atlas.h"
#include "platform/content/sprite_mesh_import.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/graphics/sprite.h"
#include "platform/graphics/texture_2d.h"

namespace platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A diamond touching the middle of each side of a `size` square, transparent corners.
std::unique_ptr<Texture2D> Diamond(int size) {
    auto tex = std::make_unique<Texture2D>(size, size);
    const float c = size * 0.5f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (std::fabs(x + 0.5f - c) + std::fabs(y + 0.5f - c) <= c - 0.5f)
                tex->SetPixel32(x, y, {200, 40, 40, 255});
    return tex;
}

Bytes Png(const Texture2D& tex) {
    // Files hold the top row first.
    const int w = tex.width(), h = tex.height();
    Bytes flipped(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        std::copy_n(tex.rawData().begin() + static_cast<std::ptrdiff_t>(y) * w * 4, w * 4,
                    flipped.begin() + static_cast<std::ptrdiff_t>(h - 1 - y) * w * 4);
    Bytes out;
    stbi_write_png_to_func(
        [](void* ctx, void* data, int size) {
            auto* o = static_cast<Bytes*>(ctx);
            o->insert(o->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
        },
        &out, w, h, 4, flipped.data(), w * 4);
    return out;
}

double Area(const Sprite::Mesh& m) {
    double a = 0;
    for (std::size_t i = 0; i + 2 < m.triangles.size(); i += 3) {
        const Vector2 p = m.vertices[m.triangles[i]], q = m.vertices[m.triangles[i + 1]],
                      r = m.vertices[m.triangles[i + 2]];
        a += std::fabs((q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x)) * 0.5;
    }
    return a;
}

bool Covers(const Sprite::Mesh& m, Vector2 pt) {
    auto side = [](Vector2 a, Vector2 b, Vector2 p) {
        return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    };
    for (std::size_t i = 0; i + 2 < m.triangles.size(); i += 3) {
        const Vector2 a = m.vertices[m.triangles[i]], b = m.vertices[m.triangles[i + 1]],
                      c = m.vertices[m.triangles[i + 2]];
        const float d1 = side(a, b, pt), d2 = side(b, c, pt), d3 = side(c, a, pt);
        const float e = 1e-3f;
        if ((d1 >= -e && d2 >= -e && d3 >= -e) || (d1 <= e && d2 <= e && d3 <= e)) return true;
    }
    return false;
}

// Every corner of every pixel above the threshold in `region` lies inside the mesh.
void ExpectCoversOpaque(const Texture2D& tex, const Rect& region, const Sprite::Mesh& m) {
    for (int y = 0; y < static_cast<int>(region.height); ++y)
        for (int x = 0; x < static_cast<int>(region.width); ++x) {
            if (tex.GetPixel32(static_cast<int>(region.x) + x, static_cast<int>(region.y) + y).a <=
                sprite_mesh::kAlphaThreshold)
                continue;
            for (Vector2 corner :
                 {Vector2(x, y), Vector2(x + 1, y), Vector2(x, y + 1), Vector2(x + 1, y + 1)})
                ASSERT_TRUE(Covers(m, corner)) << "pixel " << x << "," << y << " is cut";
        }
}

TEST(SpriteMesh, EverySpriteStartsWithItsQuadInWorldUnitsAndUvs) {
    World world;  // sprites find their texture through it
    auto page = std::make_unique<Texture2D>(64, 32);
    auto s = Sprite::Create("coin", Rect(16, 8, 20, 10), {0.5f, 0.0f}, 10.0f);
    s->SetTexture(page.get());
    EXPECT_EQ(s->triangles(), (std::vector<std::uint16_t>{0, 1, 2, 2, 3, 0}));
    const std::vector<Vector2> v = s->vertices(), uv = s->uv();
    ASSERT_EQ(v.size(), 4u);
    // Relative to the pivot (bottom middle), in units of 10 pixels.
    EXPECT_FLOAT_EQ(v[0].x, -1.0f);
    EXPECT_FLOAT_EQ(v[0].y, 0.0f);
    EXPECT_FLOAT_EQ(v[2].x, 1.0f);
    EXPECT_FLOAT_EQ(v[2].y, 1.0f);
    // On the page.
    EXPECT_FLOAT_EQ(uv[0].x, 16.0f / 64);
    EXPECT_FLOAT_EQ(uv[0].y, 8.0f / 32);
    EXPECT_FLOAT_EQ(uv[2].x, 36.0f / 64);
    EXPECT_FLOAT_EQ(uv[2].y, 18.0f / 32);
}

TEST(SpriteMesh, BadMeshesAreRefusedNamingTheSpriteAndTheQuadStays) {
    struct Case {
        const char* name;
        Sprite::Mesh mesh;
        const char* error;  // null: taken
    };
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
        auto s = Sprite::Create("hero", Rect(4, 4, 10, 8));
        Status set = s->SetMesh(c.mesh);
        if (!c.error) {
            EXPECT_TRUE(set) << set.message();
            EXPECT_EQ(s->mesh().vertices.size(), c.mesh.vertices.size());
            continue;
        }
        ASSERT_FALSE(set);
        EXPECT_EQ(set.message().rfind("sprite hero: mesh: ", 0), 0u) << set.message();
        EXPECT_NE(set.message().find(c.error), std::string::npos) << set.message();
        EXPECT_EQ(s->mesh().vertices.size(), 4u) << "the quad stays";
        EXPECT_EQ(s->triangles().size(), 6u);
    }
}

TEST(SpriteMesh, TightMeshCoversTheOpaquePixelsWithLessArea) {
    struct Case {
        const char* name;
        Rect region;
        float maxShare;  // of the region's area
    };
    // A diamond page; the second region is its right half, cut off by the region's edge.
    auto page = Diamond(40);
    const Case cases[] = {
        {"diamond", Rect(0, 0, 40, 40), 0.62f},
        {"half a diamond", Rect(20, 0, 20, 40), 0.66f},
        {"a corner with nothing opaque", Rect(0, 0, 6, 6), 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Sprite::Mesh m = sprite_mesh::Tight(*page, c.region);
        EXPECT_TRUE(Sprite::CheckMesh("t", {c.region.width, c.region.height}, m)) << "inside the region";
        EXPECT_LE(m.vertices.size(), static_cast<std::size_t>(sprite_mesh::kMaxVertices));
        EXPECT_LE(Area(m), c.maxShare * c.region.width * c.region.height);
        ExpectCoversOpaque(*page, c.region, m);
    }
    // A picture opaque to its edges keeps the whole rectangle.
    Texture2D full(8, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) full.SetPixel32(x, y, {1, 2, 3, 255});
    EXPECT_NEAR(Area(sprite_mesh::Tight(full, Rect(0, 0, 8, 6))), 48.0, 1e-3);
    // A round picture is simplified to a few vertices and still covers every pixel.
    Texture2D disc(33, 33);
    for (int y = 0; y < 33; ++y)
        for (int x = 0; x < 33; ++x)
            if ((x - 16) * (x - 16) + (y - 16) * (y - 16) <= 14 * 14) disc.SetPixel32(x, y, {9, 9, 9, 255});
    const Sprite::Mesh round = sprite_mesh::Tight(disc, Rect(0, 0, 33, 33));
    EXPECT_LE(round.vertices.size(), static_cast<std::size_t>(sprite_mesh::kMaxVertices));
    EXPECT_LT(Area(round), 0.9 * 33 * 33);
    ExpectCoversOpaque(disc, Rect(0, 0, 33, 33), round);
}

// What the loader makes of a picture and of an atlas with the files a pack build leaves beside them.
class SpriteMeshLoad : public ::testing::Test {
protected:
    World world;
    std::map<std::string, Bytes> files;
    std::vector<std::string> errors;
    std::uint64_t hook = 0;

    void SetUp() override {
        hook = Log::AddHook([this](std::string_view m, std::string_view, LogType t) {
            if (t == LogType::Error) errors.emplace_back(m);
        });
    }
    void TearDown() override { Log::RemoveHook(hook); }
    void Put(const std::string& path, const std::string& text) {
        files[path] = Bytes(text.begin(), text.end());
    }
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
        EXPECT_TRUE(built) << built.message();
        kept.insert(kept.end(), std::make_move_iterator(parts.begin()), std::make_move_iterator(parts.end()));
        return asset;
    }
    std::vector<std::unique_ptr<Object>> kept;
};

TEST_F(SpriteMeshLoad, PicturesReadTheirMetadataOrKeepTheQuad) {
    const Sprite::Mesh tri{{{0, 0}, {8, 0}, {4, 8}}, {0, 1, 2}};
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
        errors.clear();
        files.erase("ui/gem.png.sprite.json");
        if (c.metadata) Put("ui/gem.png.sprite.json", *c.metadata);
        auto asset = Build(ResourceType::Sprite, "ui/gem.png");
        auto* sprite = dynamic_cast<Sprite*>(asset.get());
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->mesh().vertices.size(), c.vertices);
        if (c.logged) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_NE(errors[0].find(c.logged), std::string::npos) << errors[0];
            EXPECT_NE(errors[0].find("drawn as its rectangle"), std::string::npos) << errors[0];
        } else {
            EXPECT_TRUE(errors.empty()) << errors[0];
        }
    }
}

TEST_F(SpriteMeshLoad, AtlasRegionsCarryTheirMeshesAndABadOneFallsBackToTheQuad) {
    files["ui/atlas.png"] = Png(*Diamond(16));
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
    EXPECT_FLOAT_EQ(tight->uv()[1].x, 1.0f);
    EXPECT_FLOAT_EQ(tight->uv()[1].y, 0.5f);
    EXPECT_EQ(atlas->GetSprite("broken")->mesh().vertices.size(), 4u);
    ASSERT_EQ(errors.size(), 1u) << "logged once, at load";
    EXPECT_NE(errors[0].find("sprite atlas main.spriteatlas: sprite broken: mesh: vertex 2 (4.0"),
              std::string::npos)
        << errors[0];
    atlas->GetSprite("broken");
    EXPECT_EQ(errors.size(), 1u);

    // What the pack tool adds: a tight mesh for the regions without one, the others kept.
    auto page = Diamond(16);
    auto sheet = sprite_mesh::SheetWithMeshes(
        std::string(files["ui/main.spriteatlas.json"].begin(), files["ui/main.spriteatlas.json"].end()),
        *page);
    ASSERT_TRUE(sheet) << sheet.message();
    auto parsed = SpriteAtlas::ParseSheet(*sheet);
    ASSERT_TRUE(parsed) << parsed.message();
    ASSERT_TRUE(parsed->entries[0].mesh);
    EXPECT_LT(Area(*parsed->entries[0].mesh), 0.75 * 16 * 16);
    ExpectCoversOpaque(*page, Rect(0, 0, 16, 16), *parsed->entries[0].mesh);
    EXPECT_EQ(parsed->entries[1].mesh->vertices.size(), 4u);
    EXPECT_FLOAT_EQ(parsed->entries[1].mesh->vertices[0].x, 8.0f);
    EXPECT_FALSE(parsed->entries[2].meshError.empty());
}

}  // namespace
}  // namespace platform
