#include "map/map_astar_node.h"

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
        pl.all.push_back(std::make_unique<MapAstarNode>(p));
        v = pl.all.back().get();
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
