// Map and movement against plain baselines in the same run:
//  - FindPathing on a 256x256 grid with 30% obstacles over 1,000 start/goal pairs, against A* with a
//    std::priority_queue and a fresh node array on the same grid, neighbour order and heuristic;
//  - 1,000 path followers moving per frame, against the same straight-line motion on 1,000 transforms in
//    one loop;
//  - 1,000 bodies stepped through the physics components, against Box2D's own step of the same bodies.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <cmath>
#include <cstdint>
#include <queue>
#include <random>
#include <vector>

#include "map/map_layout.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/pathfinding/ai_lerp.h"
#include "platform/physics2d/box_collider2d.h"
#include "platform/physics2d/circle_collider2d.h"
#include "platform/physics2d/physics2d.h"
#include "platform/physics2d/rigidbody2d.h"

using platform::Vector3;
using platform::Vector3Int;

namespace {

// Cells are stored row by row, so (x, y) lives at y * kSide + x and the search gets it back with i
// % kSide and i / kSide. Cell (3, 2) is index 515, and 515 gives back 3 and 2. Both directions
// must use the same side.
constexpr int kSide = 256;
constexpr int kPairs = 1000;

struct Grid {
    std::vector<std::uint8_t> blocked;
    std::vector<std::pair<Vector3Int, Vector3Int>> pairs;
};

// Built on the first call and shared afterwards. The fixed seed gives both path benchmarks the
// same walls and the same searches, so their times can be compared.
const Grid& TheGrid() {
    static const Grid g = [] {
        Grid out;
        std::mt19937 rng(2026);
        std::bernoulli_distribution wall(0.3);
        out.blocked.resize(kSide * kSide);
        // Walls are drawn before the pairs from the same generator, so changing the side or the
        // order of the draws changes every start and goal as well.
        for (auto& b : out.blocked) b = wall(rng);
        std::uniform_int_distribution<int> cell(0, kSide - 1);
        // Redraws until it hits an open cell, about 1.4 tries on average with 30% walls. It would
        // not end on a grid without open cells.
        const auto freeCell = [&] {
            for (;;) {
                Vector3Int c(cell(rng), cell(rng), 0);
                if (!out.blocked[c.y * kSide + c.x]) return c;
            }
        };
        for (int i = 0; i < kPairs; ++i) out.pairs.push_back({freeCell(), freeCell()});
        return out;
    }();
    return g;
}

void Quiet() {
    platform::Log::SetConsoleLevel(static_cast<int>(platform::LogType::Exception) + 1);
}

void BM_FindPathing(benchmark::State& state) {
    Quiet();
    platform::World world;
    auto* m = platform::SceneObject::CreateObject("map")->AddComponent<MapLayout>();
    m->region = {0, 0, kSide, kSide};
    m->Setup();
    const Grid& g = TheGrid();
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) m->SetValue(x, y, g.blocked[y * kSide + x]);
    // Summing the path lengths and handing the total to DoNotOptimize keeps the compiler from
    // dropping searches whose results nobody reads.
    std::size_t cells = 0;
    for (auto _ : state) {
        for (const auto& [s, e] : g.pairs) cells += m->FindPathing(s, e).size();
    }
    benchmark::DoNotOptimize(cells);
    state.SetItemsProcessed(state.iterations() * kPairs);
}

// A textbook A*: a node array made for each search, a binary heap with duplicate entries instead of a
// decrease-key, the same neighbour order and the same heuristic.
std::vector<Vector3Int> BaselineAStar(const std::vector<std::uint8_t>& blocked, Vector3Int s, Vector3Int e) {
    // Equal start and goal give an empty path, while other results begin with the start cell.
    if (s == e) return {};
    struct Node {
        // INT32_MAX marks a cell not reached yet, so the first route to it passes the cost test
        // below. Only cells taken from the heap are expanded, and those have a real cost, so
        // adding 10 cannot overflow.
        int g = INT32_MAX;
        int parent = -1;
        bool closed = false;
    };
    std::vector<Node> nodes(kSide * kSide);
    using Item = std::pair<std::pair<int, int>, int>;  // (F, H), index
    // std::greater turns the queue into a min-heap: lowest F first, then lowest H, which prefers
    // cells nearer the goal, then lowest index.
    std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
    const auto h = [&](int x, int y) {
        // Diagonal steps are priced at 14 and straight ones at 10. With dx = 3 and dy = 5 this
        // gives 14 * 3 + 10 * 2 = 62, below the 80 that eight straight steps cost. The estimate
        // never exceeds the real cost and changes by at most 10 per step, so a closed cell need
        // not be reopened.
        const int dx = std::abs(x - e.x), dy = std::abs(y - e.y);
        return 14 * std::min(dx, dy) + 10 * (std::max(dx, dy) - std::min(dx, dy));
    };
    const int si = s.y * kSide + s.x, ei = e.y * kSide + e.x;
    nodes[si].g = 0;
    open.push({{h(s.x, s.y), h(s.x, s.y)}, si});
    static constexpr int kOffsets[4][2] = {{-1, 0}, {0, -1}, {0, 1}, {1, 0}};
    while (!open.empty()) {
        const int i = open.top().second;
        open.pop();
        // A cell is pushed again whenever a cheaper route to it turns up. The cheapest entry comes
        // out first and closes it, and the older ones are dropped here.
        if (nodes[i].closed) continue;
        nodes[i].closed = true;
        // The search ends when the goal is popped, not when it is first seen, because only then is
        // its cost final.
        if (i == ei) break;
        const int x = i % kSide, y = i / kSide;
        for (const auto& o : kOffsets) {
            const int nx = x + o[0], ny = y + o[1];
            // Must come before the index is computed: x = -1 would otherwise land on the last cell
            // of the row above.
            if (nx < 0 || ny < 0 || nx >= kSide || ny >= kSide) continue;
            const int ni = ny * kSide + nx;
            if (blocked[ni] || nodes[ni].closed) continue;
            const int ng = nodes[i].g + 10;
            // A route of equal cost does not replace the parent, so the neighbour order helps
            // decide which of several shortest paths is returned.
            if (ng >= nodes[ni].g) continue;
            nodes[ni].g = ng;
            nodes[ni].parent = i;
            const int hh = h(nx, ny);
            open.push({{ng + hh, hh}, ni});
        }
    }
    std::vector<Vector3Int> path;
    for (int i = ei; i != -1 && i != si; i = nodes[i].parent) path.push_back({i % kSide, i / kSide, 0});
    path.push_back(s);
    return {path.rbegin(), path.rend()};
}

void BM_FindPathing_Baseline(benchmark::State& state) {
    const Grid& g = TheGrid();
    std::size_t cells = 0;
    for (auto _ : state) {
        for (const auto& [s, e] : g.pairs) cells += BaselineAStar(g.blocked, s, e).size();
    }
    benchmark::DoNotOptimize(cells);
    state.SetItemsProcessed(state.iterations() * kPairs);
}

constexpr int kFollowers = 1000;

// Followers going back and forth along a long zig-zag; each frame is one measured step.
std::vector<Vector3> Zigzag(int i) {
    std::vector<Vector3> p;
    // Each segment runs one unit across and one up or down, about 1.414 long, so the 399 segments
    // make roughly 564 units. Odd followers start at y = 1, even ones at y = 0.
    for (int k = 0; k < 400; ++k) p.push_back({float(k), float((k + i) % 2), 0});
    return p;
}

void BM_PathFollowers(benchmark::State& state) {
    Quiet();
    platform::World world;
    world.SetClock(platform::ClockMode::Virtual);
    std::vector<platform::AILerp*> followers;
    for (int i = 0; i < kFollowers; ++i) {
        auto* f = platform::SceneObject::CreateObject("f")->AddComponent<platform::AILerp>();
        f->speed = 1.0f;
        f->enableRotation = false;  // the baseline moves positions only
        followers.push_back(f);
    }
    world.Step();
    for (int i = 0; i < kFollowers; ++i) {
        platform::Path p;
        p.vectorPath = Zigzag(i);
        followers[i]->SetPath(p);
    }
    int frames = 0;
    for (auto _ : state) {
        world.Step();
        if (++frames == 20000) {  // keep them on the path
            state.PauseTiming();
            for (int i = 0; i < kFollowers; ++i) {
                platform::Path p;
                p.vectorPath = Zigzag(i);
                // This is the first point of Zigzag(i), so the follower is already on its new path
                // when SetPath hands it over. Rebuilding the paths happens with the timer paused.
                followers[i]->Teleport({0, float(i % 2), 0});
                followers[i]->SetPath(p);
            }
            frames = 0;
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * kFollowers);
}

// The same motion, written straight: one behaviour moves 1,000 transforms along their points.
class PlainMovers : public platform::Behaviour {
public:
    // The position is kept as the index of the segment's first point plus the distance covered
    // from there. The transform is borrowed and must outlive the mover.
    struct Mover {
        platform::Transform* t;
        std::vector<Vector3> path;
        std::size_t segment = 0;
        float along = 0;
    };
    std::vector<Mover> movers;
    void Update() override {
        // The movers have a speed of 1, like the followers, so the distance per frame equals the
        // frame time.
        const float step = platform::Time::deltaTime();
        for (Mover& m : movers) {
            float move = step;
            // Spends the frame's distance over as many segments as it covers. With along = 1.40,
            // move = 0.02 and a length of 1.414, the segment is finished and about 0.006 carries
            // over into the next one.
            while (m.segment + 1 < m.path.size()) {
                const float len = Vector3::Distance(m.path[m.segment], m.path[m.segment + 1]);
                if (m.along + move < len) {
                    m.along += move;
                    break;
                }
                move -= len - m.along;
                m.along = 0;
                ++m.segment;
            }
            // At the last point the mover jumps back to the first and drops what is left of the
            // move. This also keeps segment + 1 valid below, provided the path has at least two
            // points.
            if (m.segment + 1 >= m.path.size()) {
                m.segment = 0;
                m.along = 0;
            }
            const Vector3 a = m.path[m.segment], b = m.path[m.segment + 1];
            // Lerp takes a fraction, hence the division by the segment length. Two equal points in
            // a row would make that length zero; Zigzag has none.
            m.t->SetPosition(Vector3::Lerp(a, b, m.along / Vector3::Distance(a, b)));
        }
    }
};

void BM_PathFollowers_Baseline(benchmark::State& state) {
    Quiet();
    platform::World world;
    world.SetClock(platform::ClockMode::Virtual);
    auto* movers = platform::SceneObject::CreateObject("movers")->AddComponent<PlainMovers>();
    for (int i = 0; i < kFollowers; ++i)
        movers->movers.push_back({&platform::SceneObject::CreateObject("m")->transform(), Zigzag(i)});
    world.Step();
    for (auto _ : state) world.Step();
    state.SetItemsProcessed(state.iterations() * kFollowers);
}

constexpr int kBodies = 1000;
constexpr int kSteps = 100;
constexpr float kDt = 0.02f;

Vector3 BodyStart(int i) {
    // Forty bodies to a row, 0.6 apart, which leaves a gap of 0.1 between circles of radius 0.25.
    // Body 85 is in column 5 of row 2, at (-9, 2.2).
    return {-12.0f + 0.6f * float(i % 40), 1.0f + 0.6f * float(i / 40), 0};
}

void BM_PhysicsBodies(benchmark::State& state) {
    Quiet();
    for (auto _ : state) {
        state.PauseTiming();
        {
            // A new world for each iteration makes every run measure the same first 100 steps of
            // the fall instead of a pile already at rest. The inner block destroys it while the
            // timer is paused.
            auto world = std::make_unique<platform::World>();
            auto* ground =
                platform::SceneObject::CreateObject("ground")->AddComponent<platform::BoxCollider2D>();
            ground->SetSize({30, 1});
            for (int i = 0; i < kBodies; ++i) {
                platform::SceneObject* o = platform::SceneObject::CreateObject("b");
                o->transform().SetPosition(BodyStart(i));
                o->AddComponent<platform::Rigidbody2D>();
                o->AddComponent<platform::CircleCollider2D>()->SetRadius(0.25f);
            }
            platform::Physics2D::Simulate(kDt);  // shapes made outside the measured steps
            state.ResumeTiming();
            for (int s = 0; s < kSteps; ++s) platform::Physics2D::Simulate(kDt);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    // An item here is one step of the whole world, not one body.
    state.SetItemsProcessed(state.iterations() * kSteps);
}

void BM_PhysicsBodies_Baseline(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        {
            b2World world(b2Vec2(0.0f, -9.81f));
            b2BodyDef gd;
            b2Body* ground = world.CreateBody(&gd);
            b2PolygonShape box;
            // SetAsBox takes half extents, so this is the same 30 by 1 ground as in the component
            // version.
            box.SetAsBox(15, 0.5f);
            ground->CreateFixture(&box, 0.0f);
            for (int i = 0; i < kBodies; ++i) {
                b2BodyDef bd;
                bd.type = b2_dynamicBody;
                bd.angularDamping = 0.05f;  // the components' default
                const Vector3 p = BodyStart(i);
                bd.position = {p.x, p.y};
                b2Body* b = world.CreateBody(&bd);
                // The shape can live on the stack because CreateFixture makes its own copy.
                b2CircleShape c;
                c.m_radius = 0.25f;
                b2FixtureDef fd;
                fd.shape = &c;
                fd.density = 1.0f;
                fd.friction = 0.4f;
                b->CreateFixture(&fd);
            }
            // One untimed step, matching the first Simulate call of the component version, so both
            // measure from the same point.
            world.Step(kDt, 8, 3);
            state.ResumeTiming();
            for (int s = 0; s < kSteps; ++s) world.Step(kDt, 8, 3);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSteps);
}

}  // namespace

BENCHMARK(BM_FindPathing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindPathing_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PathFollowers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PathFollowers_Baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsBodies)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PhysicsBodies_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
