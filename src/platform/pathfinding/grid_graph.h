#pragma once
// A rectangular graph of square nodes in the XY plane, centred on `center`, each walkable or not.
// Walkability comes from a map (a function of the cell) or from a physics overlap scan.
#include <functional>
#include <vector>

#include "platform/math/vector3.h"
#include "platform/pathfinding/nn_constraint.h"

namespace platform {

struct GridNode {
    int x = 0;
    int y = 0;
    int index = 0;
    bool Walkable = true;
    Vector3 position;
};

class GridGraph {
public:
    int width = 0;
    int depth = 0;
    float nodeSize = 1.0f;
    Vector3 center;
    // Physics scan: a node is blocked when a circle of collisionDiameter * nodeSize overlaps a collider of
    // these layers.
    int collisionMask = -1;
    float collisionDiameter = 1.0f;
    // Diagonal steps are refused when either orthogonal neighbour beside them is blocked.
    bool cutCorners = false;

    // Sets the dimensions and makes every node walkable; false (graph left empty) for non-positive sizes.
    bool SetDimensions(int width, int depth, float nodeSize);
    void ScanFromMap(const std::function<bool(int x, int y)>& walkable);
    void ScanPhysics();

    GridNode* GetNode(int x, int y);
    const std::vector<GridNode>& nodes() const { return m_Nodes; }
    std::vector<GridNode>& nodes() { return m_Nodes; }
    Vector3 NodePosition(int x, int y) const;
    // The node square containing the point, clamped into the graph.
    GridNode* NodeAt(const Vector3& position);
    NNInfo GetNearest(const Vector3& position, const NNConstraint& constraint);
    // Neighbours reachable in one step with their costs (1 orthogonal, sqrt 2 diagonal, in node sizes).
    void ForEachNeighbour(const GridNode& node, const std::function<void(GridNode&, float)>& visit);

private:
    void Layout();
    std::vector<GridNode> m_Nodes;
};

}  // namespace platform
