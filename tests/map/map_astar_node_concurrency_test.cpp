// The node pool is shared by the whole process behind one lock: threads taking and giving back nodes, one at
// a time and in batches, never lose or share one.
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "map/map_astar_node.h"

namespace {

TEST(MapAstarNodeConcurrency, ThreadsTakeAndGiveBackWithoutLosingNodes) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    std::vector<std::vector<MapAstarNode*>> held(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &held] {
            std::vector<MapAstarNode*> batch;
            for (int r = 0; r < kRounds; ++r) {
                MapAstarNode* one = MapAstarNode::Get({t, r, 0});
                MapAstarNode::GetMany(3, batch);
                if (r % 2 == 0) {
                    MapAstarNode::Reclaim(one);
                    MapAstarNode::ReclaimMany(batch);
                    batch.clear();
                } else {
                    held[t].push_back(one);
                }
            }
            MapAstarNode::ReclaimMany(batch);
        });
    for (auto& th : threads) th.join();
    std::set<MapAstarNode*> distinct;
    std::size_t total = 0;
    for (const auto& h : held) {
        distinct.insert(h.begin(), h.end());
        total += h.size();
    }
    EXPECT_EQ(distinct.size(), total) << "no node handed to two holders";
    EXPECT_EQ(MapAstarNode::PooledCount() + total, MapAstarNode::CreatedCount());
    for (const auto& h : held) MapAstarNode::ReclaimMany(h);
    EXPECT_EQ(MapAstarNode::PooledCount(), MapAstarNode::CreatedCount());
}

}  // namespace
