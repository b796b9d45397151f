// Grid graph, nearest-node queries and the A* of the path-finding service.
#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>

#include "platform/core/log.h"
#include "platform/pathfinding/grid_graph.h"
#include "platform/pathfinding/pathfinding_service.h"
#include "platform/pathfinding/seeker.h"
#include "platform/physics2d/physics2d.h"
#include "platform/reflect/type_builder.h"

namespace platform {

// With the constraint on, the node's state must equal `walkable`, so a query can also look for
// blocked nodes.
bool NNConstraint::Suitable(const GridNode& node) const {
    return !constrainWalkability || node.Walkable == walkable;
}

bool GridGraph::SetDimensions(int w, int d, float size) {
    // Cleared before the checks, so a refusal leaves no nodes, and fresh ones get their default
    // walkable state from Layout.
    m_Nodes.clear();
    // Written as a negation so that a NaN size is refused too. The product is taken in 64 bits,
    // and its limit of 2^24 nodes keeps the int index arithmetic elsewhere from overflowing.
    if (w <= 0 || d <= 0 || !(size > 0.0f) || static_cast<long long>(w) * d > (1 << 24)) {
        Log::Error("GridGraph: refused dimensions " + std::to_string(w) + "x" + std::to_string(d) +
                   " of node size " + std::to_string(size));
        width = depth = 0;
        return false;
    }
    width = w;
    depth = d;
    nodeSize = size;
    Layout();
    return true;
}

// Stores the nodes row by row, so index is y * width + x, which GetNode and the search rely on.
// Positions are computed from `center` here, so it has to be set beforehand.
void GridGraph::Layout() {
    m_Nodes.resize(static_cast<std::size_t>(width) * depth);
    for (int y = 0; y < depth; ++y)
        for (int x = 0; x < width; ++x) {
            GridNode& n = m_Nodes[static_cast<std::size_t>(y) * width + x];
            n.x = x;
            n.y = y;
            n.index = y * width + x;
            n.position = NodePosition(x, y);
        }
}

// Gives the middle of the cell: with width 4, node size 1 and centre 0, x = 0 lies at -1.5 and x =
// 3 at 1.5.
Vector3 GridGraph::NodePosition(int x, int y) const {
    return {center.x + (x - width * 0.5f + 0.5f) * nodeSize, center.y + (y - depth * 0.5f + 0.5f) * nodeSize,
            center.z};
}

void GridGraph::ScanFromMap(const std::function<bool(int, int)>& walkable) {
    // width and depth are public, so they may have changed since the nodes were laid out.
    if (static_cast<int>(m_Nodes.size()) != width * depth) Layout();
    for (GridNode& n : m_Nodes) n.Walkable = walkable(n.x, n.y);
}

void GridGraph::ScanPhysics() {
    if (static_cast<int>(m_Nodes.size()) != width * depth) Layout();
    const float radius = collisionDiameter * nodeSize * 0.5f;
    for (GridNode& n : m_Nodes)
        n.Walkable = Physics2D::OverlapCircle({n.position.x, n.position.y}, radius, collisionMask) == nullptr;
}

GridNode* GridGraph::GetNode(int x, int y) {
    if (x < 0 || y < 0 || x >= width || y >= depth) return nullptr;
    return &m_Nodes[static_cast<std::size_t>(y) * width + x];
}

// Reverses NodePosition without its half-cell shift, so cell x covers the range from x up to x +
// 1. With width 4, node size 1 and centre 0, a point at 0.3 maps to 2.3 and so to cell 2, whose
// middle is 0.5.
GridNode* GridGraph::NodeAt(const Vector3& p) {
    if (m_Nodes.empty()) return nullptr;
    const float fx = (p.x - center.x) / nodeSize + width * 0.5f,
                fy = (p.y - center.y) / nodeSize + depth * 0.5f;
    const auto clampCell = [](float f, int n) {
        // Plus infinity goes to the last cell; minus infinity and NaN go to the first.
        if (!std::isfinite(f)) return f > 0 ? n - 1 : 0;
        // The float is limited before the cast, because converting a value outside the int range
        // is undefined.
        return std::clamp(static_cast<int>(std::floor(std::clamp(f, -1.0f, float(n) + 1.0f))), 0, n - 1);
    };
    return GetNode(clampCell(fx, width), clampCell(fy, depth));
}

namespace {
// The point of the node's square nearest to p in x and y, on the node's own z.
Vector3 ClosestOnNode(const GridNode& n, float half, const Vector3& p) {
    return {std::clamp(p.x, n.position.x - half, n.position.x + half),
            std::clamp(p.y, n.position.y - half, n.position.y + half), n.position.z};
}
}  // namespace

NNInfo GridGraph::GetNearest(const Vector3& p, const NNConstraint& constraint) {
    NNInfo info;
    GridNode* start = NodeAt(p);
    if (!start) return info;
    const float half = nodeSize * 0.5f;
    if (constraint.Suitable(*start)) return {start, ClosestOnNode(*start, half, p)};
    // Rings around the start node; a ring r nodes out cannot hold anything nearer than (r - 1) node sizes, so
    // the search stops once the best found is nearer than that.
    float best = std::numeric_limits<float>::infinity();
    // This many rings reach the whole grid even from a corner.
    const int maxRing = std::max(width, depth);
    for (int r = 1; r <= maxRing; ++r) {
        // With node size 1 and a best distance of 0.8, ring 2 is at least 1 away, so the search
        // ends after ring 1.
        if (info.node && (r - 1) * nodeSize > best) break;
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) {
                // Only the outline of the square belongs to ring r; its inside was covered by the
                // start node and the smaller rings.
                if (std::abs(dx) != r && std::abs(dy) != r) continue;
                GridNode* n = GetNode(start->x + dx, start->y + dy);
                if (!n || !constraint.Suitable(*n)) continue;
                const Vector3 c = ClosestOnNode(*n, half, p);
                const float d = Vector3::Distance(c, p);
                if (d < best) {
                    best = d;
                    info = {n, c};
                }
            }
    }
    return info;
}

void GridGraph::ForEachNeighbour(const GridNode& node, const std::function<void(GridNode&, float)>& visit) {
    static constexpr float kDiagonal = 1.41421356f;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            if (dx == 0 && dy == 0) continue;
            GridNode* n = GetNode(node.x + dx, node.y + dy);
            if (!n || !n->Walkable) continue;
            // A diagonal step needs both cells beside it to be walkable, so a path does not
            // squeeze past the corner of a blocked node.
            if (dx != 0 && dy != 0 && !cutCorners) {
                GridNode* a = GetNode(node.x + dx, node.y);
                GridNode* b = GetNode(node.x, node.y + dy);
                if (!a || !b || !a->Walkable || !b->Walkable) continue;
            }
            visit(*n, dx != 0 && dy != 0 ? kDiagonal : 1.0f);
        }
}

// ---- service ------------------------------------------------------------------------------------------

namespace {
// The service enabled last. It is cleared only by that same service, so disabling or destroying an
// older one does not unset its successor.
PathfindingService* g_Active = nullptr;
}

PathfindingService::~PathfindingService() {
    if (g_Active == this) g_Active = nullptr;
}

PathfindingService& PathfindingService::operator=(const PathfindingService& o) {
    Behaviour::operator=(o);
    m_Graphs.clear();
    // Graphs are held through unique_ptr, so each one is cloned and later changes to one service
    // do not show in the other.
    for (const auto& g : o.m_Graphs) m_Graphs.push_back(std::make_unique<GridGraph>(*g));
    return *this;
}

PathfindingService* PathfindingService::active() {
    return g_Active;
}

void PathfindingService::OnEnable() {
    g_Active = this;
}

void PathfindingService::OnDisable() {
    if (g_Active == this) g_Active = nullptr;
}

// The vector holds pointers, so the returned reference stays valid when more graphs are added. The
// new graph has no nodes until its dimensions are set.
GridGraph& PathfindingService::AddGridGraph() {
    m_Graphs.push_back(std::make_unique<GridGraph>());
    return *m_Graphs.back();
}

int PathfindingService::AddGridGraph(int width, int depth, float nodeSize, const Vector3& center) {
    auto graph = std::make_unique<GridGraph>();
    // Set first, because SetDimensions computes the node positions from it.
    graph->center = center;
    if (!graph->SetDimensions(width, depth, nodeSize)) return -1;
    m_Graphs.push_back(std::move(graph));
    // The index is what SetWalkable expects as `graph`; refused dimensions return -1 and add
    // nothing.
    return static_cast<int>(m_Graphs.size()) - 1;
}

bool PathfindingService::SetWalkable(int graph, int x, int y, bool walkable) {
    if (graph < 0 || graph >= static_cast<int>(m_Graphs.size())) return false;
    GridNode* node = m_Graphs[static_cast<std::size_t>(graph)]->GetNode(x, y);
    if (!node) return false;
    node->Walkable = walkable;
    return true;
}

void PathfindingService::Scan() {
    // Rewrites each node's state, so changes made through SetWalkable are lost.
    for (auto& g : m_Graphs) g->ScanPhysics();
}

NNInfo PathfindingService::GetNearest(const Vector3& position, const NNConstraint& constraint) {
    NNInfo best;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (auto& g : m_Graphs) {
        NNInfo i = g->GetNearest(position, constraint);
        if (!i.node) continue;
        const float d = Vector3::Distance(i.position, position);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// Runs A* on the first graph that has a walkable node for the start. The end is looked up in the
// same graph, as a path never crosses from one graph to another. Failures are reported through
// error and errorLog in the returned path.
Path PathfindingService::FindPath(const Vector3& start, const Vector3& end) {
    Path path;
    GridGraph* graph = nullptr;
    NNInfo from, to;
    for (auto& g : m_Graphs) {
        from = g->GetNearest(start, NNConstraint::Walkable());
        if (from.node) {
            graph = g.get();
            to = g->GetNearest(end, NNConstraint::Walkable());
            break;
        }
    }
    if (!graph || !from.node || !to.node) {
        path.error = true;
        path.errorLog = "no walkable node near the start or the end";
        return path;
    }
    const std::size_t n = graph->nodes().size();
    std::vector<float> g(n, std::numeric_limits<float>::infinity());
    std::vector<int> parent(n, -1);
    std::vector<char> closed(n, 0);
    using Item = std::pair<float, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
    // Cost of the way to the goal on an empty grid, in the same node-size units as the step costs:
    // 5 across and 2 up give 3 + 2 * 1.414, about 5.83. Obstacles can only make the way longer, so
    // it does not overestimate, and a node's cost is final once it is closed.
    const auto h = [&](const GridNode& a) {
        const float dx = std::fabs(float(a.x - to.node->x)), dy = std::fabs(float(a.y - to.node->y));
        return (std::max(dx, dy) - std::min(dx, dy)) + 1.41421356f * std::min(dx, dy);
    };
    g[from.node->index] = 0;
    open.push({h(*from.node), from.node->index});
    while (!open.empty()) {
        const int i = open.top().second;
        open.pop();
        // A node is pushed again when a cheaper way to it is found, and its older entries stay in
        // the queue. They surface after the node was closed and are skipped here.
        if (closed[i]) continue;
        closed[i] = 1;
        // The goal is marked closed before the loop ends, which is how the check below tells
        // success from an exhausted queue.
        if (i == to.node->index) break;
        GridNode& cur = graph->nodes()[static_cast<std::size_t>(i)];
        graph->ForEachNeighbour(cur, [&](GridNode& nb, float cost) {
            const float ng = g[i] + cost;
            // Only a strictly cheaper way replaces the parent, so equal routes keep the one found
            // first.
            if (closed[nb.index] || ng >= g[nb.index]) return;
            g[nb.index] = ng;
            parent[nb.index] = i;
            open.push({ng + h(nb), nb.index});
        });
    }
    if (!closed[to.node->index]) {
        path.error = true;
        path.errorLog = "the end cannot be reached from the start";
        return path;
    }
    std::vector<int> chain;
    // Walks from the goal back to the start node, whose parent is still -1, and is then reversed
    // into travel order.
    for (int i = to.node->index; i != -1; i = parent[i]) chain.push_back(i);
    std::reverse(chain.begin(), chain.end());
    path.vectorPath.push_back(start);
    // The first and last nodes are left out, as the exact start and the closest point on the goal
    // node stand in for their centres. When both ends share a node, the path is just those two
    // points.
    for (std::size_t k = 1; k + 1 < chain.size(); ++k)
        path.vectorPath.push_back(graph->nodes()[static_cast<std::size_t>(chain[k])].position);
    // This is a point on a walkable node, so an end in a blocked or outside place leads to the
    // nearest spot that can be entered.
    path.vectorPath.push_back(chain.size() > 1 ? to.position : to.position);
    return path;
}

// The search runs inside this call, and the callback gets its result before the call returns,
// failures included. Receivers therefore have to check path.error.
void Seeker::StartPath(const Vector3& start, const Vector3& end, Callback callback) {
    PathfindingService* service = PathfindingService::active();
    if (service) {
        m_Last = service->FindPath(start, end);
    } else {
        m_Last = Path{};
        m_Last.error = true;
        m_Last.errorLog = "no active path-finding service";
    }
    if (callback) callback(m_Last);
}

void RegisterNavGraphTypes() {
    // AddGridGraph is overloaded, so the Overload cast selects the form that takes dimensions and
    // returns an index; the form returning a reference is not registered.
    Register<PathfindingService>("PathfindingService")
        .Base<Behaviour>()
        .Doc("The scene's grid graphs, nearest-node queries and path searches.")
        .StaticProperty("active", &PathfindingService::active)
        .Method("Scan", &PathfindingService::Scan)
        .Method("AddGridGraph",
                Overload<int(int, int, float, const Vector3&)>(&PathfindingService::AddGridGraph),
                {"width", "depth", "nodeSize", "center"})
        .Method("SetWalkable", &PathfindingService::SetWalkable, {"graph", "x", "y", "walkable"});
    Register<Seeker>("Seeker").Base<Behaviour>().Doc("Requests paths from the active path-finding service.");
}

}  // namespace platform
