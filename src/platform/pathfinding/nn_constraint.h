#pragma once
// What a nearest-node query may return, and what it answers.
#include "platform/math/vector3.h"

namespace platform {

struct GridNode;

struct NNConstraint {
    bool constrainWalkability = true;
    bool walkable = true;
    // No constraint at all: the node under (or nearest to) the point, walkable or not.
    static NNConstraint None() { return {false, true}; }
    static NNConstraint Walkable() { return {true, true}; }
    bool Suitable(const GridNode& node) const;
};

struct NNInfo {
    GridNode* node = nullptr;
    // The closest point on the node to the queried point.
    Vector3 position;
};

}  // namespace platform
