#pragma once
// Two queries on the global path-finding service for the scripts.
#include "platform/math/vector3.h"

namespace platform {
class PathfindingService;
}

class PathGraphExtensions {
public:
    // Whether the node nearest to `tar` (any node) is walkable; false without a service or a node.
    static bool IsWalkable(platform::PathfindingService* asp, const platform::Vector3& tar);
    // The closest point of the walkable node nearest to `tar`; `tar` itself without a service or a node.
    static platform::Vector3 FindNearestWalkable(platform::PathfindingService* asp,
                                                 const platform::Vector3& tar);
};
