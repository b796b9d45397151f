// Both searches against an independent Dijkstra on many random grids, the per-frame discovery of the
// stepwise search, and the answers for bad input.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "map/map_test_support.h"
#include "support/log_capture.h"

using platform::Vector3Int;

namespace {

int PathCost(const std::vector<Vector3Int>& p, bool diagonal, std::string* fault) {
    int cost = 0;
    for (std::size_t i = 1; i < p.size(); ++i) {
        const int dx = std::abs(p[i].x - p[i - 1].x), dy = std::abs(p[i].y - p[i - 1].y);
        if (dx > 1 || dy > 1 || dx + dy == 0 || (!diagonal && dx + dy != 1)) {
            *fault = "step " + std::to_string(i) + " is not a neighbour";
            return -1;
        }
        cost += dx + dy == 2 ? 14 : 10;
    }
    return cost;
}

TEST(MapPathTables, FindPathingIsAShortestFourConnectedPathOrStartAndEnd) {
    std::mt19937 rng(1234);
    int reachedCount = 0, unreachedCount = 0;
    for (int round = 0; round < 400; ++round) {
        const int w = 3 + int(rng() % 20), h = 3 + int(rng() % 20);
        maptest::LayoutWorld lw({0, 0, w, h});
        maptest::Cells cells = maptest::RandomCells(rng, w, h, 0.3);
        const Vector3Int s(int(rng() % w), int(rng() % h), 0), e(int(rng() % w), int(rng() % h), 0);
        cells[s.x][s.y] = false;
        if (s == e) continue;
        maptest::Load(*lw.layout, cells);
        const std::vector<std::uint32_t> before = lw.layout->datas();
        const std::vector<Vector3Int> path = lw.layout->FindPathing(s, e);
        const std::string where = "round " + std::to_string(round);
        ASSERT_GE(path.size(), 2u) << where;
        EXPECT_EQ(path.front(), s) << where;
        EXPECT_EQ(path.back(), e) << where;
        EXPECT_EQ(lw.layout->datas(), before) << where << ": the synchronous search marks nothing";
        int reachable = 0;
        const int best = maptest::Dijkstra(cells, s, e, false, &reachable);
        if (best < 0) {
            ++unreachedCount;
            EXPECT_EQ(path.size(), 2u) << where;
            // Unreachable: every reachable cell was expanded exactly once, no more.
            EXPECT_EQ(lw.layout->lastSearchExpanded(), reachable) << where;
            continue;
        }
        ++reachedCount;
        std::string fault;
        EXPECT_EQ(PathCost(path, false, &fault), best) << where << " " << fault;
        for (std::size_t i = 1; i < path.size(); ++i) EXPECT_FALSE(cells[path[i].x][path[i].y]) << where;
    }
    EXPECT_GT(reachedCount, 100);
    EXPECT_GT(unreachedCount, 20);
}

// Runs the stepwise search to its end, one frame at a time; returns the frames taken.
struct AsyncRun {
    bool called = false, flag = false;
    std::vector<Vector3Int> path;
    int frames = 0;
    bool onePerFrame = true;
};

int CountFind(const MapLayout& m) {
    int n = 0;
    for (std::uint32_t v : m.datas()) n += v == MapLayout::MAP_FLAG_FIND;
    return n;
}

AsyncRun RunAsync(maptest::LayoutWorld& lw, Vector3Int s, Vector3Int e) {
    AsyncRun r;
    LuaDelegatePathFindingComplete done(
        platform::detail::CallableFromFunction(std::function<void(bool, const std::vector<Vector3Int>&)>(
            [&r](bool ok, const std::vector<Vector3Int>& p) {
                r.called = true;
                r.flag = ok;
                r.path = p;
            })));
    lw.world.StartRoutine(lw.layout->FindPathingAsync(s, e, done));
    int marks = CountFind(*lw.layout);
    while (!r.called) {
        if (r.frames > 10000) {
            ADD_FAILURE() << "stepwise search did not finish in 10000 frames";
            break;
        }
        lw.world.Step();
        ++r.frames;
        const int now = CountFind(*lw.layout);
        if (now - marks != (r.called ? 0 : 1)) r.onePerFrame = false;
        marks = now;
    }
    return r;
}

TEST(MapPathTables, FindPathingAsyncIsAShortestEightConnectedPathFoundOneCellPerFrame) {
    // Small maps find a broken heap order fastest: with the open set's node left in place when its G
    // dropped, a few in a thousand 6x5 maps gave longer paths.
    std::mt19937 rng(99);
    int reached = 0;
    for (int round = 0; round < 1500; ++round) {
        const bool small = round < 1200;
        const int w = small ? 6 : 5 + int(rng() % 12), h = small ? 5 : 5 + int(rng() % 12);
        maptest::LayoutWorld lw({0, 0, w, h});
        maptest::Cells cells = maptest::RandomCells(rng, w, h, 0.35);
        const Vector3Int s(int(rng() % w), int(rng() % h), 0), e(int(rng() % w), int(rng() % h), 0);
        if (s == e) continue;
        maptest::Load(*lw.layout, cells);
        // The search overwrites start and end with marks, so both are free for it.
        cells[s.x][s.y] = cells[e.x][e.y] = false;
        const AsyncRun r = RunAsync(lw, s, e);
        const std::string where = "round " + std::to_string(round);
        ASSERT_TRUE(r.called) << where;
        EXPECT_TRUE(r.flag) << where;
        EXPECT_TRUE(r.onePerFrame) << where << ": each frame discovers exactly one new cell";
        ASSERT_GE(r.path.size(), 2u) << where;
        EXPECT_EQ(r.path.front(), s);
        EXPECT_EQ(r.path.back(), e);
        // One frame per discovered cell: the first is found as the routine starts, the last frame ends it.
        EXPECT_EQ(r.frames, CountFind(*lw.layout) - 2) << where;
        const int best = maptest::Dijkstra(cells, s, e, true);
        if (best < 0) {
            EXPECT_EQ(r.path.size(), 2u) << where;
            continue;
        }
        ++reached;
        std::string fault;
        ASSERT_EQ(PathCost(r.path, true, &fault), best) << where << " " << fault;
    }
    EXPECT_GT(reached, 900);
}

TEST(MapPathTables, EdgeAnswers) {
    maptest::LayoutWorld lw({0, 0, 10, 10});
    MapLayout& m = *lw.layout;
    EXPECT_TRUE(m.FindPathing({3, 3, 0}, {3, 3, 0}).empty()) << "start = end";
    // A blocked target: the synchronous search never enters it.
    m.SetValue(5, 5, MapLayout::MAP_FLAG_USED);
    EXPECT_EQ(m.FindPathing({0, 0, 0}, {5, 5, 0}), (std::vector<Vector3Int>{{0, 0, 0}, {5, 5, 0}}));
    EXPECT_EQ(m.lastSearchExpanded(), 99);
    // Outside the map, also at the very edge.
    EXPECT_EQ(m.FindPathing({0, 0, 0}, {10, 0, 0}).size(), 2u);
    EXPECT_EQ(m.FindPathing({0, 0, 0}, {-1, 4, 0}).size(), 2u);
    // A blocked start is left without being tested.
    m.SetValue(0, 0, MapLayout::MAP_FLAG_USED);
    EXPECT_EQ(m.FindPathing({0, 0, 0}, {0, 3, 0}).size(), 4u);

    // The stepwise search marks the blocked target and so reaches it; ringed in, it answers start, target.
    const AsyncRun open = RunAsync(lw, {2, 5, 0}, {5, 5, 0});
    EXPECT_TRUE(open.flag);
    EXPECT_EQ(open.path.size(), 4u);
    EXPECT_EQ(m.GetValue(5, 5), MapLayout::MAP_FLAG_FIND);
    m.CleanAllDebug();
    m.SetBlockValue(4, 4, 3, 3, MapLayout::MAP_FLAG_USED);
    const AsyncRun ringed = RunAsync(lw, {0, 9, 0}, {5, 5, 0});
    EXPECT_TRUE(ringed.flag);
    EXPECT_EQ(ringed.path, (std::vector<Vector3Int>{{0, 9, 0}, {5, 5, 0}}));
    const AsyncRun same = RunAsync(lw, {1, 1, 0}, {1, 1, 0});
    EXPECT_TRUE(same.called);
    EXPECT_FALSE(same.flag);
    EXPECT_TRUE(same.path.empty());
}

TEST(MapPathTables, AnOpenSetBeyondItsSlotLimitAnswersNoPathWithAnError) {
    // A three-row corridor: each step along the middle row leaves two side cells waiting in the open set,
    // which outgrows 65,536 nodes before the far end is reached.
    maptest::LayoutWorld lw({0, 0, 40000, 3});
    testsupport::LogCapture log;
    const std::vector<Vector3Int> path = lw.layout->FindPathing({0, 1, 0}, {39999, 1, 0});
    EXPECT_TRUE(path.empty());
    EXPECT_TRUE(log.Has(
        platform::LogType::Error,
        "MapLayout: path search from (0, 1) to (39999, 1) needs more than 65536 open nodes; no path"));
    EXPECT_EQ(MapAstarNode::PooledCount(), MapAstarNode::CreatedCount());
    // Past the first form's 4,096 nodes the search goes on.
    EXPECT_EQ(lw.layout->FindPathing({0, 1, 0}, {3000, 1, 0}).size(), 3001u);
}

}  // namespace
