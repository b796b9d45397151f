// The 4-ary heap against a sorted reference, its limits and its errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>

#include "map/dary_heap.h"
#include "map/map_astar_node.h"

namespace {

// Runs a 4-ary heap of path nodes through a fixed-seed random mix of pushes, key drops and pops,
// with a plain vector beside it as the record of what it should hold. Each pop is checked against
// every node in that vector, and the counts are compared after each operation. The second test
// covers capacity, growth and the exceptions. The heap is handed raw pointers, so the nodes are
// owned outside it and have to outlive its use.
TEST(DaryHeap, PopsInOrderThroughPushesPopsAndKeyDrops) {
    std::mt19937 rng(5);
    std::vector<std::unique_ptr<MapAstarNode>> nodes;
    for (int i = 0; i < 3000; ++i) nodes.push_back(std::make_unique<MapAstarNode>(i, 0));
    DaryHeap<MapAstarNode> heap(16, 4096);
    std::vector<MapAstarNode*> in;
    int next = 0;
    for (int op = 0; op < 20000; ++op) {
        const int kind = int(rng() % 3);
        // Once all 3000 nodes are used, kind 0 falls through to the pop branch, so pops then
        // outnumber key drops two to one and the heap tends to drain.
        if (kind == 0 && next < 3000) {
            MapAstarNode* n = nodes[next++].get();
            n->SetValue(int(rng() % 1000), int(rng() % 50), nullptr);
            heap.Push(n);
            in.push_back(n);
        } else if (kind == 1 && !in.empty()) {
            MapAstarNode* n = in[rng() % in.size()];
            // The key is changed before the heap is told, since DecreaseKey re-sorts by the node's
            // present value. The drop can be 0, so an unchanged key must be accepted.
            n->G -= int(rng() % 100);
            heap.DecreaseKey(n);
        } else if (!in.empty()) {
            MapAstarNode* top = heap.Pop();
            // The vector still holds top here, so it is also compared with itself; ties pass
            // because only a smaller remaining node is an error.
            for (MapAstarNode* o : in) ASSERT_LE(top->CompareTo(*o), 0) << "op " << op;
            in.erase(std::find(in.begin(), in.end(), top));
            EXPECT_FALSE(heap.Contains(top));
        }
        ASSERT_EQ(heap.Count(), int(in.size()));
    }
    for (MapAstarNode* n : in) EXPECT_TRUE(heap.Contains(n));
}

TEST(DaryHeap, CapacityGrowthAndErrors) {
    MapAstarNode a(0, 0), b(1, 0);
    DaryHeap<MapAstarNode> fixed(1);
    fixed.Push(&a);
    try {
        fixed.Push(&b);
        ADD_FAILURE() << "second push into a heap of one slot";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "heap");
    }
    try {
        fixed.Push(nullptr);
        ADD_FAILURE() << "null push";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "node");
    }
    // Both counts are one root plus whole groups of four children: 4097 = 1 + 4 * 1024, while 6
    // does not fit in 1 + 4 and goes up to 1 + 8 = 9.
    EXPECT_EQ(DaryHeap<MapAstarNode>(4096).slotCount(), 4097);
    EXPECT_EQ(DaryHeap<MapAstarNode>(6).slotCount(), 9);
    // Growable heaps stop at the 16-bit slot limit.
    DaryHeap<MapAstarNode> growing(4, DaryHeap<MapAstarNode>::kMaxSlots);
    std::vector<std::unique_ptr<MapAstarNode>> many;
    for (int i = 0; i < DaryHeap<MapAstarNode>::kMaxSlots; ++i) {
        many.push_back(std::make_unique<MapAstarNode>(i, 0));
        growing.Push(many.back().get());
    }
    EXPECT_TRUE(growing.full());
    EXPECT_THROW(growing.Push(&b), std::out_of_range);
    // A node whose key rose may not be re-sorted as if it dropped.
    DaryHeap<MapAstarNode> h(8);
    h.Push(&a);
    // The key rises while the node is already in the heap, which is the case DecreaseKey has to
    // refuse without dropping the node.
    a.G += 50;
    try {
        h.DecreaseKey(&a);
        ADD_FAILURE() << "a risen key was accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "New node key greater than orginal key");
    }
    EXPECT_TRUE(h.Contains(&a));
}

}  // namespace
