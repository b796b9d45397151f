/*
 * Hands out search nodes and takes them back through one pool guarded by a mutex. Free pointers
 * are popped from the end of `_objects`, and a new node is built in `all` only when they run out.
 * Giving back is not checked for duplicates, so a node returned twice would be handed to two
 * users.
 */
#include "map/map_astar_node.h"

#include <algorithm>

#include "platform/core/log.h"

MapAstarNode::Pool& MapAstarNode::pool() {
    static Pool p;
    return p;
}

MapAstarNode* MapAstarNode::Get(const platform::Vector3Int& p) {
    Pool& pl = pool();
    std::lock_guard guard(pl.lock);
    MapAstarNode* v = nullptr;
    if (pl._objects.empty()) {
        v = &pl.all.emplace_back(p);
    } else {
        v = pl._objects.back();
        pl._objects.pop_back();
    }
    v->Reset(p);
    return v;
}

void MapAstarNode::Reclaim(MapAstarNode* item) {
    if (!item) return;
    Pool& pl = pool();
    std::lock_guard guard(pl.lock);
    pl._objects.push_back(item);
}

void MapAstarNode::GetMany(std::size_t n, std::vector<MapAstarNode*>& out) {
    Pool& pl = pool();
    std::lock_guard guard(pl.lock);
    // With 100 free and `n` 512, the last 100 pointers are moved to `out` and the loop below makes
    // the other 412.
    const std::size_t fromStack = std::min(n, pl._objects.size());
    out.insert(out.end(), pl._objects.end() - static_cast<std::ptrdiff_t>(fromStack), pl._objects.end());
    pl._objects.resize(pl._objects.size() - fromStack);
    for (std::size_t i = fromStack; i < n; ++i) out.push_back(&pl.all.emplace_back(0, 0));
}

void MapAstarNode::ReclaimMany(const std::vector<MapAstarNode*>& items) {
    if (items.empty()) return;
    Pool& pl = pool();
    std::lock_guard guard(pl.lock);
    pl._objects.insert(pl._objects.end(), items.begin(), items.end());
}

void MapAstarNode::Dispose() {
    platform::Log::Info("AstarNode.Dispose");
    Reclaim(this);
}

std::size_t MapAstarNode::CreatedCount() {
    Pool& pl = pool();
    std::lock_guard guard(pl.lock);
    return pl.all.size();
}

std::size_t MapAstarNode::PooledCount() {
    Pool& pl = pool();
    std::lock_guard guard(pl.lock);
    return pl._objects.size();
}
