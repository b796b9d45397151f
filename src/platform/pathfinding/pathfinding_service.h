#pragma once
// The global path-finding service: the graphs of the scene, nearest-node queries and path searches. The
// enabled service is `active()` (the last one enabled); it goes when disabled.
#include <memory>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/pathfinding/grid_graph.h"
#include "platform/pathfinding/path.h"

namespace platform {

class PathfindingService : public Behaviour {
public:
    PathfindingService() = default;
    ~PathfindingService() override;
    // Copies the graphs (an instantiated service owns its own).
    PathfindingService& operator=(const PathfindingService& o);
    static PathfindingService* active();

    GridGraph& AddGridGraph();
    // The scripts' way to lay a graph over their map: a width x depth graph of nodeSize nodes centred on
    // `center`, every node walkable; its index, or -1 (logged) for refused dimensions.
    int AddGridGraph(int width, int depth, float nodeSize, const Vector3& center);
    // Node (x, y) of graph `graph`; false for a graph or node that does not exist.
    bool SetWalkable(int graph, int x, int y, bool walkable);
    const std::vector<std::unique_ptr<GridGraph>>& graphs() const { return m_Graphs; }
    // Physics-scans every graph.
    void Scan();

    // Nearest suitable node over all graphs; an empty answer (no node) when there is none.
    NNInfo GetNearest(const Vector3& position, const NNConstraint& constraint = NNConstraint::Walkable());
    // A* between the walkable nodes nearest to start and end (on the graph of the start node); the points
    // run from `start` to the end node's closest point to `end`.
    Path FindPath(const Vector3& start, const Vector3& end);

    void OnEnable() override;
    void OnDisable() override;

private:
    std::vector<std::unique_ptr<GridGraph>> m_Graphs;
};

}  // namespace platform
