#pragma once
// A MapLayout on a grid object in its own world, and independent searches to check its answers against.
#include <cstdint>
#include <deque>
#include <queue>
#include <random>
#include <vector>

#include "map/map_layout.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/tilemap/grid.h"

namespace maptest {

struct LayoutWorld {
    explicit LayoutWorld(platform::RectInt region, float ratio = 1.0f) {
        world.SetClock(platform::ClockMode::Virtual);
        object = platform::SceneObject::CreateObject("map");
        grid = object->AddComponent<platform::Grid>();
        layout = object->AddComponent<MapLayout>();
        layout->region = region;
        layout->ratio = ratio;
        layout->Setup();
    }
    platform::World world;
    platform::SceneObject* object = nullptr;
    platform::Grid* grid = nullptr;
    MapLayout* layout = nullptr;
};

// Cells of a w x h map (origin 0, 0), true = blocked.
using Cells = std::vector<std::vector<bool>>;

inline Cells RandomCells(std::mt19937& rng, int w, int h, double density) {
    std::bernoulli_distribution blocked(density);
    Cells c(static_cast<std::size_t>(w), std::vector<bool>(static_cast<std::size_t>(h)));
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) c[x][y] = blocked(rng);
    return c;
}

inline void Load(MapLayout& m, const Cells& c) {
    for (std::size_t x = 0; x < c.size(); ++x)
        for (std::size_t y = 0; y < c[x].size(); ++y) m.SetValue(int(x), int(y), c[x][y] ? 1u : 0u);
}

// Cost of the cheapest path (10 per orthogonal, 14 per diagonal step when `diagonal`), -1 when none.
// The start cell is never tested, like the layout's search.
inline int Dijkstra(const Cells& c, platform::Vector3Int s, platform::Vector3Int e, bool diagonal,
                    int* reachable = nullptr) {
    const int w = int(c.size()), h = int(c[0].size());
    std::vector<int> dist(std::size_t(w * h), INT32_MAX);
    using Item = std::pair<int, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> q;
    dist[s.y * w + s.x] = 0;
    q.push({0, s.y * w + s.x});
    int settled = 0;
    while (!q.empty()) {
        auto [d, i] = q.top();
        q.pop();
        if (d != dist[i]) continue;
        ++settled;
        const int x = i % w, y = i / w;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                if ((dx == 0 && dy == 0) || (!diagonal && dx != 0 && dy != 0)) continue;
                const int nx = x + dx, ny = y + dy;
                if (nx < 0 || ny < 0 || nx >= w || ny >= h || c[nx][ny]) continue;
                const int nd = d + (dx != 0 && dy != 0 ? 14 : 10);
                if (nd < dist[ny * w + nx]) {
                    dist[ny * w + nx] = nd;
                    q.push({nd, ny * w + nx});
                }
            }
    }
    if (reachable) *reachable = settled;
    const int de = dist[e.y * w + e.x];
    return de == INT32_MAX ? -1 : de;
}

}  // namespace maptest
