#pragma once
// A search node of the map's A*, taken from and returned to one process-wide pool.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/math/vector3_int.h"

class MapAstarNode {
public:
    MapAstarNode(int x, int y) : point(x, y, 0) {}
    explicit MapAstarNode(const platform::Vector3Int& p) : point(p) {}

    int G = 0;
    int H = 0;
    int F() const { return G + H; }
    platform::Vector3Int point;
    MapAstarNode* parent = nullptr;
    int HeapIndex = 0;

    void SetValue(int g, int h, MapAstarNode* p) {
        parent = p;
        G = g;
        H = h;
    }
    // Keeps HeapIndex: the heap that holds the node owns that field.
    void Reset(const platform::Vector3Int& p) {
        parent = nullptr;
        G = 0;
        H = 0;
        point = p;
    }
    // Smaller F first, then smaller H.
    int CompareTo(const MapAstarNode& o) const {
        const int f = F(), of = o.F();
        if (f != of) return f < of ? -1 : 1;
        if (H != o.H) return H < o.H ? -1 : 1;
        return 0;
    }

    // Orders like CompareTo: F, then H, each offset so that negative values sort below positive ones.
    std::uint64_t HeapKey() const {
        const auto biased = [](int v) {
            return static_cast<std::uint64_t>(static_cast<std::int64_t>(v) + 0x80000000LL);
        };
        return (biased(F()) << 32) | biased(H);
    }

    // A node from the pool (made when the pool is empty), reset to `p`. Both hold the pool's lock.
    static MapAstarNode* Get(const platform::Vector3Int& p);
    static void Reclaim(MapAstarNode* item);
    // The same for many nodes under one hold of the lock, for searches that take thousands: `n` nodes
    // (not reset) appended to `out`, and every node of `items` given back.
    static void GetMany(std::size_t n, std::vector<MapAstarNode*>& out);
    static void ReclaimMany(const std::vector<MapAstarNode*>& items);
    // Logs "AstarNode.Dispose" and gives the node back.
    void Dispose();

    // Nodes ever made and nodes waiting in the pool, for checks that a warm pool allocates nothing.
    static std::size_t CreatedCount();
    static std::size_t PooledCount();

private:
    // Every node the pool ever made stays owned here for the life of the process (a deque: made nodes never
    // move); `_objects` is the stack of the free ones. The pool only grows.
    struct Pool {
        std::mutex lock;
        std::deque<MapAstarNode> all;
        std::vector<MapAstarNode*> _objects;
    };
    static Pool& pool();
};
