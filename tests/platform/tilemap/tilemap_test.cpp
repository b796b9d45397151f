// Grid conversions under a moved, scaled parent, and the tilemap's cell store with its change counter.
#include <gtest/gtest.h>

#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/scene_io/scene_file.h"
#include "platform/tilemap/grid.h"
#include "platform/tilemap/tile.h"
#include "platform/tilemap/tile_palette.h"
#include "platform/tilemap/tilemap.h"
#include "platform/tilemap/tilemap_module.h"

namespace platform {
namespace {

// A grid object with a child map object, built anew for each test. The members are constructed
// before the constructor body runs, so the World already exists when the first object is created.
// The parent link matters: the tilemap is expected to report this Grid as its layout grid.
class TilemapWorld : public ::testing::Test {
protected:
    TilemapWorld() {
        gridObject = SceneObject::CreateObject("grid");
        grid = gridObject->AddComponent<Grid>();
        mapObject = SceneObject::CreateObject("map", &gridObject->transform());
        tilemap = mapObject->AddComponent<Tilemap>();
    }
    World world;
    SceneObject* gridObject = nullptr;
    SceneObject* mapObject = nullptr;
    Grid* grid = nullptr;
    Tilemap* tilemap = nullptr;
};

void ExpectNear(const Vector3& a, const Vector3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST_F(TilemapWorld, GridConvertsBothWaysThroughItsTransform) {
    grid->SetCellSize({0.5f, 0.5f, 0.5f});
    gridObject->transform().SetPosition({10, -2, 0});
    // Cell 3 spans 1.5 to 2.0 at size 0.5, so its centre is 1.75 from the grid's origin; cell -1
    // has its centre at -0.25. The z of the centre stays 0 although the cell size has a depth of
    // 0.5.
    ExpectNear(grid->GetCellCenterWorld({3, -1, 0}), {10 + 1.75f, -2 - 0.25f, 0});
    // CellToWorld gives the lower corner of the cell: 10 + 3 * 0.5 and -2 - 1 * 0.5.
    ExpectNear(grid->CellToWorld({3, -1, 0}), {11.5f, -2.5f, 0});
    struct Case {
        const char* name;
        Vector3 world;
        Vector3Int cell;
    } cases[] = {
        {"cell corner belongs to the cell", {11.5f, -2.5f, 0}, {3, -1, 0}},
        {"just below the corner is the previous cell", {11.49f, -2.51f, 0}, {2, -2, 0}},
        {"negative side floors", {9.9f, -2.1f, 0}, {-1, -1, 0}},
    };
    // In the last case (9.9 - 10) / 0.5 is about -0.2, which must floor to -1; truncation would
    // put it in cell 0. Only x and y are compared.
    for (const Case& c : cases) {
        Vector3Int got = grid->WorldToCell(c.world);
        EXPECT_EQ(got.x, c.cell.x) << c.name;
        EXPECT_EQ(got.y, c.cell.y) << c.name;
    }
    // Every centre maps back to its own cell.
    for (int x = -3; x < 3; ++x)
        for (int y = -3; y < 3; ++y) {
            // A centre lies half a cell from each border, so float rounding on the way there and
            // back cannot tip it into a neighbour.
            Vector3Int back = grid->WorldToCell(grid->GetCellCenterWorld({x, y, 0}));
            EXPECT_EQ(back.x, x);
            EXPECT_EQ(back.y, y);
        }
    // A zero-size axis never divides by zero.
    grid->SetCellSize({1, 1, 0});
    EXPECT_EQ(grid->WorldToCell({0, 0, 5}).z, 0);
}

TEST_F(TilemapWorld, TilesColoursFlagsAndTheChangeCounter) {
    // The test owns the sprite and the tile; the tilemap is handed plain pointers, which is what
    // makes the destroyed-tile check further down possible.
    auto sprite = Sprite::Create("s", {0, 0, 16, 16});
    auto tile = Tile::Create("t", sprite.get(), Color::red());
    EXPECT_EQ(tilemap->layoutGrid(), grid);

    // The counter is compared only as greater or equal, so how far a single change moves it is
    // left open.
    std::uint64_t seen = tilemap->changeCount();
    tilemap->SetTile({1, 2, 0}, tile.get());
    EXPECT_GT(tilemap->changeCount(), seen);
    EXPECT_EQ(tilemap->GetTile({1, 2, 0}), tile.get());
    EXPECT_EQ(tilemap->GetSprite({1, 2, 0}), sprite.get());
    EXPECT_FLOAT_EQ(tilemap->GetColor({1, 2, 0}).r, 1.0f);
    EXPECT_FLOAT_EQ(tilemap->GetColor({1, 2, 0}).g, 0.0f);

    // Locked colour by default; unlocked, SetColor sticks until the tile is asked again.
    tilemap->SetColor({1, 2, 0}, Color::blue());
    // The tile's red must survive the SetColor call, because the cell still has its default flags.
    EXPECT_FLOAT_EQ(tilemap->GetColor({1, 2, 0}).r, 1.0f);
    tilemap->SetTileFlags({1, 2, 0}, TileFlags::None);
    tilemap->SetColor({1, 2, 0}, Color::blue());
    EXPECT_FLOAT_EQ(tilemap->GetColor({1, 2, 0}).b, 1.0f);
    tile->SetColor(Color::green());
    tilemap->RefreshTile({1, 2, 0});
    EXPECT_FLOAT_EQ(tilemap->GetColor({1, 2, 0}).g, 1.0f);

    tilemap->SetTile({-1, 5, 0}, tile.get());
    Vector3Int min, max;
    // The bounds are half-open. Cells (1, 2) and (-1, 5) give a minimum of (-1, 2) and a maximum
    // of (2, 6), one past the largest x and y.
    ASSERT_TRUE(tilemap->GetCellBounds(min, max));
    EXPECT_EQ(min.x, -1);
    EXPECT_EQ(min.y, 2);
    EXPECT_EQ(max.x, 2);
    EXPECT_EQ(max.y, 6);

    // Clearing an empty cell changes nothing; a destroyed tile reads as null.
    seen = tilemap->changeCount();
    tilemap->SetTile({7, 7, 0}, nullptr);
    EXPECT_EQ(tilemap->changeCount(), seen);
    tilemap->SetTile({1, 2, 0}, nullptr);
    EXPECT_FALSE(tilemap->HasTile({1, 2, 0}));
    EXPECT_GT(tilemap->changeCount(), seen);
    tile.reset();
    EXPECT_EQ(tilemap->GetTile({-1, 5, 0}), nullptr);
    EXPECT_EQ(tilemap->GetSprite({-1, 5, 0}), nullptr);
    tilemap->ClearAllTiles();
    EXPECT_EQ(tilemap->tileCount(), 0);
    // With no cells left there are no bounds to report, so the result is false and callers must
    // check it before using min and max.
    EXPECT_FALSE(tilemap->GetCellBounds(min, max));
}

// A palette authored in a scene file gives scripts tile assets it owns: one tile per entry, drawing its
// sprite in its colour, with the cell colour left free for the scripts.
TEST_F(TilemapWorld, PaletteFromASceneFileOwnsItsTiles) {
    RegisterPlatformTilemapModule();
    auto sprite = Sprite::Create("mark", {0, 0, 4, 4});
    // The resolver hands out a pointer to the test's own sprite for one address and an empty Value
    // for others. It captures that sprite by reference.
    SceneFile::SetAssetResolver([&](const std::string& address, const TypeRef&) -> Value {
        return address == "mark.png" ? Value(static_cast<Object*>(sprite.get())) : Value();
    });
    const auto roots = SceneFile::Parse(R"({"format": "gs-scene", "version": 1, "objects": [{"name": "tiles",
        "components": [{"type": "TilePalette", "fields": {"entries": [
            {"name": "floor", "sprite": {"$asset": "mark.png"}, "color": "#204060FF"},
            {"name": "path", "sprite": {"$asset": "mark.png"}, "color": "#FFD000FF"}]}}]}]})",
                                        "palette.scene")
                           .BuildRoots();
    // The resolver is set through a static call and would outlast this test, holding a reference
    // to a local sprite. It is cleared once BuildRoots has resolved the assets and before any
    // ASSERT can return early.
    SceneFile::SetAssetResolver({});
    ASSERT_EQ(roots.size(), 1u);
    auto* palette = roots[0]->GetComponent<TilePalette>();
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->tileCount(), 2);
    Tile* path = palette->GetTile("path");
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(palette->GetTile("path"), path) << "one tile per entry";
    EXPECT_EQ(palette->GetTile("wall"), nullptr);
    tilemap->SetTile({1, 2, 0}, path);
    EXPECT_EQ(tilemap->GetSprite({1, 2, 0}), sprite.get());
    // The green byte of #FFD000 is 0xD0 = 208, so about 0.816 is expected.
    EXPECT_NEAR(tilemap->GetColor({1, 2, 0}).g, 208.0f / 255.0f, 1e-3f);
    // No SetTileFlags call is needed first, unlike for the tile in the previous test. Red shows
    // the change, since the path colour had it at 1.
    tilemap->SetColor({1, 2, 0}, Color(0, 1, 0, 1));
    EXPECT_FLOAT_EQ(tilemap->GetColor({1, 2, 0}).r, 0.0f) << "palette tiles leave the cell colour free";
}

}  // namespace
}  // namespace platform
