// The occupancy map: bounds, blocks, start-up conversion, refused regions, the node pool.
#include <gtest/gtest.h>

#include "map/map_test_support.h"
#include "platform/core/transform.h"
#include "support/log_capture.h"

using platform::RectInt;
using platform::Vector3;
using platform::Vector3Int;

namespace {

// SetValue tells by its result whether the cell lies in the map, and GetValue answers 0 for a cell
// outside, so a reader can't tell a free cell from a missing one without IsValid.
TEST(MapLayoutCells, LastColumnAndRowAreOutsideAndNeverAliasTheNextRow) {
    // Departure: valid cells are xMin <= x < xMax, yMin <= y < yMax. With both bounds inclusive (10, 3) would
    // be valid and share the storage of (0, 4).
    maptest::LayoutWorld w({0, 0, 10, 10});
    MapLayout& m = *w.layout;
    struct Case {
        const char* name;
        int x, y;
        bool valid;
    } cases[] = {
        {"corner", 0, 0, true},     {"last cell", 9, 9, true},    {"x = xMax", 10, 3, false},
        {"y = yMax", 5, 10, false}, {"below xMin", -1, 0, false}, {"far outside", 1 << 30, -(1 << 30), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m.IsValid(c.x, c.y), c.valid) << c.name;
        EXPECT_EQ(m.SetValue(c.x, c.y, 7), c.valid) << c.name;
        EXPECT_EQ(m.GetValue(c.x, c.y), c.valid ? 7u : 0u) << c.name;
    }
    // Marking the last column leaves the first cell of the next row alone.
    m.SetValue(0, 4, MapLayout::MAP_FLAG_USED);
    EXPECT_FALSE(m.SetValue(10, 3, MapLayout::MAP_FLAG_FIND));
    EXPECT_EQ(m.GetValue(0, 4), MapLayout::MAP_FLAG_USED);
}

// A block is taken whole or not at all: its corner and its far edge must both fit. At 8 a width of
// 2 ends at 10 and is accepted; at 9 it would end at 11 and is refused. An empty block inside the
// map succeeds and changes nothing.
TEST(MapLayoutCells, BlocksAtTheEdgesAndCanuse) {
    maptest::LayoutWorld w({0, 0, 10, 10});
    MapLayout& m = *w.layout;
    struct Case {
        const char* name;
        float x, y, bw, bh;
        bool accepted;
    } cases[] = {
        {"ends at the far edge", 8, 8, 2, 2, true},
        {"reaches past the far edge", 9, 9, 2, 2, false},
        {"starts at the near edge", 0, 0, 3, 1, true},
        {"corner outside", -1, 0, 2, 2, false},
        {"whole map", 0, 0, 10, 10, true},
        {"one past the whole map", 0, 0, 11, 10, false},
        {"negative size", 5, 5, -2, 2, false},
        {"empty block", 5, 5, 0, 3, true},
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> before = m.datas();
        EXPECT_EQ(m.SetBlockValue(c.x, c.y, c.bw, c.bh, 5), c.accepted) << c.name;
        if (!c.accepted) {
            EXPECT_EQ(m.datas(), before) << c.name << ": a refused block changes nothing";
        }
        // Cleaning accepts and refuses the same blocks as setting. It also empties the map again,
        // so each case starts from 100 zero cells.
        EXPECT_EQ(m.CleanBlockValue(c.x, c.y, c.bw, c.bh, 5), c.accepted) << c.name;
        EXPECT_EQ(m.datas(), std::vector<std::uint32_t>(100, 0u)) << c.name;
    }
    // CleanBlockValue clears all (0) or only matching cells.
    m.SetBlockValue(0, 0, 2, 1, 5);
    m.SetValue(2, 0, 6);
    // The row holds 5, 5, 6. Cleaning with 5 empties the first two cells and leaves the 6, which
    // the later call without a value removes.
    EXPECT_TRUE(m.CleanBlockValue(0, 0, 3, 1, 5));
    EXPECT_EQ(m.GetValue(0, 0), 0u);
    EXPECT_EQ(m.GetValue(2, 0), 6u);
    EXPECT_TRUE(m.CleanBlockValue(0, 0, 3, 1));
    EXPECT_EQ(m.GetValue(2, 0), 0u);

    m.SetValue(4, 4, MapLayout::MAP_FLAG_USED);
    EXPECT_FALSE(m.Canuse(4, 4, 1, 1));
    EXPECT_TRUE(m.Canuse(4, 4, 1, 1, 1)) << "ignoreSame 1 accepts a used cell";
    // The 2 x 2 block from (3, 3) covers (4, 4), the used cell, so one taken cell is enough to
    // refuse it.
    EXPECT_FALSE(m.Canuse(3, 3, 2, 2));
    EXPECT_TRUE(m.Canuse(8, 8, 5, 5)) << "cells past the edge read as free";
    EXPECT_FALSE(m.Canuse(10, 0, 1, 1)) << "only the corner's validity is tested";
    m.SetValue(1, 1, MapLayout::MAP_FLAG_FIND);
    // The search marks go and the used cells stay, so debug marks can be wiped without losing the
    // map's blocks.
    m.CleanAllDebug();
    EXPECT_EQ(m.GetValue(1, 1), 0u);
    EXPECT_EQ(m.GetValue(4, 4), MapLayout::MAP_FLAG_USED);
}

// The region's last two numbers act as far edges, not sizes. Ratio 2 turns 5..10 and 0..4 into
// 10..20 and 0..8, which makes 10 x 8 = 80 cells, each half a unit wide.
TEST(MapLayoutStart, RegionToCellsAndTheGridsCellSize) {
    maptest::LayoutWorld w({5, 0, 10, 4}, 2.0f);
    EXPECT_EQ(w.layout->region.x, 10);
    EXPECT_EQ(w.layout->region.y, 0);
    EXPECT_EQ(w.layout->width(), 10);
    EXPECT_EQ(w.layout->height(), 8);
    EXPECT_EQ(w.layout->datas().size(), 80u);
    EXPECT_FLOAT_EQ(w.grid->cellSize().x, 0.5f);
    w.object->transform().SetPosition({1, 2, 0});
    // Cells count from the grid's origin, not from the region's corner, and the position is the
    // cell's middle: x = 1 + 12.5 * 0.5 = 7.25 and y = 2 + 3.5 * 0.5 = 3.75.
    const Vector3 p = w.layout->GetWorldPosition(12, 3);
    EXPECT_FLOAT_EQ(p.x, 1 + 12.5f * 0.5f);
    EXPECT_FLOAT_EQ(p.y, 2 + 3.5f * 0.5f);
    const Vector3Int c = w.layout->GetCellPosition(p);
    EXPECT_EQ(c.x, 12);
    EXPECT_EQ(c.y, 3);
}

// Setup succeeds without a Grid, because the cells need none. Both conversions then answer zero,
// which looks the same as a real answer at the origin.
TEST(MapLayoutStart, WithoutAGridPositionsAreZero) {
    platform::World world;
    auto* m = platform::SceneObject::CreateObject("m")->AddComponent<MapLayout>();
    m->region = {0, 0, 4, 4};
    EXPECT_TRUE(m->Setup());
    EXPECT_EQ(m->GetWorldPosition(2, 2), Vector3::zero());
    EXPECT_EQ(m->GetCellPosition(Vector3(3, 3, 0)), Vector3Int::zero());
}

TEST(MapLayoutStart, RegionsWithoutCellsOrTooLargeAreRefusedWithTheirSize) {
    struct Case {
        const char* name;
        RectInt region;
        float ratio;
        const char* message;
    } cases[] = {
        {"zero width", {0, 0, 0, 5}, 1, "MapLayout: region of 0x5 cells has no cells; map not made"},
        {"negative height", {0, 0, 5, -3}, 1, "MapLayout: region of 5x-3 cells has no cells; map not made"},
        {"too large",
         {0, 0, 100000, 100000},
         1,
         "MapLayout: region of 100000x100000 cells (10000000000) is too large; at most 67108864 cells; map "
         "not "
         "made"},
        {"zero ratio", {0, 0, 5, 5}, 0, "MapLayout: ratio 0.000000 must be a positive number; map not made"},
    };
    for (const Case& c : cases) {
        // The capture must exist before the map is built, since the error is logged while
        // LayoutWorld is being made.
        testsupport::LogCapture log;
        maptest::LayoutWorld w(c.region, c.ratio);
        // The texts are compared in full, with the sizes as given. 100000 x 100000 is 10000000000,
        // more than 32 bits hold, so the count has to be worked out in a wider type before it is
        // compared with the limit.
        EXPECT_TRUE(log.Has(platform::LogType::Error, c.message)) << c.name;
        MapLayout& m = *w.layout;
        EXPECT_TRUE(m.datas().empty()) << c.name;
        EXPECT_FALSE(m.IsValid(0, 0)) << c.name;
        EXPECT_FALSE(m.SetValue(0, 0, 1)) << c.name;
        EXPECT_FALSE(m.SetBlockValue(0, 0, 1, 1, 1)) << c.name;
        EXPECT_EQ(m.FindPathing({0, 0, 0}, {3, 0, 0}).size(), 2u) << c.name << ": nothing to walk, no crash";
    }
}

// The pool belongs to the process, so the test compares nodes pooled with nodes created and does
// not rely on fixed numbers that earlier tests would change.
TEST(MapAstarNodePool, SearchesHandEveryNodeBackAndAWarmPoolMakesNone) {
    maptest::LayoutWorld w({0, 0, 40, 40});
    // The fixed seed makes the grid and the 200 pairs the same on each run.
    std::mt19937 rng(7);
    maptest::Load(*w.layout, maptest::RandomCells(rng, 40, 40, 0.25));
    std::uniform_int_distribution<int> cell(0, 39);
    std::vector<std::pair<Vector3Int, Vector3Int>> pairs;
    for (int i = 0; i < 200; ++i) pairs.push_back({{cell(rng), cell(rng), 0}, {cell(rng), cell(rng), 0}});
    for (const auto& [s, e] : pairs) {
        w.layout->FindPathing(s, e);
        // Checked after each search, so a search that keeps a node is caught at once; blocked and
        // unreachable ends are among the random pairs' possible cases.
        ASSERT_EQ(MapAstarNode::PooledCount(), MapAstarNode::CreatedCount());
    }
    // Warm now: the same searches again make no node.
    const std::size_t created = MapAstarNode::CreatedCount();
    for (const auto& [s, e] : pairs) w.layout->FindPathing(s, e);
    EXPECT_EQ(MapAstarNode::CreatedCount(), created);

    // A routine stopped mid-search hands its nodes back too.
    platform::RoutineHandle h = w.world.StartRoutine(w.layout->FindPathingAsync({0, 0, 0}, {39, 39, 0}));
    // The far corner is at least 39 steps away and the search finds one cell a frame, so after
    // three frames it must still be holding nodes.
    w.world.RunFrames(3);
    EXPECT_LT(MapAstarNode::PooledCount(), MapAstarNode::CreatedCount());
    w.world.StopRoutine(h);
    EXPECT_EQ(MapAstarNode::PooledCount(), MapAstarNode::CreatedCount());

    MapAstarNode* n = MapAstarNode::Get({3, 4, 0});
    n->SetValue(5, 6, nullptr);
    testsupport::LogCapture log;
    // Dispose hands the node back to the pool by itself, so n must not be reclaimed or used after
    // this.
    n->Dispose();
    EXPECT_TRUE(log.Has(platform::LogType::Log, "AstarNode.Dispose"));
    EXPECT_EQ(MapAstarNode::PooledCount(), MapAstarNode::CreatedCount());
}

}  // namespace
