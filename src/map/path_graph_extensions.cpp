/*
 * Answers two nearest-node questions against a path-finding service and registers both as static
 * methods for the scripts. They search under different constraints, so a point whose nearest node
 * is blocked fails IsWalkable and can still get a position from FindNearestWalkable.
 */
#include "map/path_graph_extensions.h"

#include "platform/pathfinding/pathfinding_service.h"
#include "platform/reflect/type_builder.h"

bool PathGraphExtensions::IsWalkable(platform::PathfindingService* asp, const platform::Vector3& tar) {
    if (!asp) return false;
    const platform::NNInfo info = asp->GetNearest(tar, platform::NNConstraint::None());
    return info.node && info.node->Walkable;
}

platform::Vector3 PathGraphExtensions::FindNearestWalkable(platform::PathfindingService* asp,
                                                           const platform::Vector3& tar) {
    if (!asp) return tar;
    // Blocked nodes are ruled out in the search itself, so the node's Walkable flag needs no test
    // afterwards.
    const platform::NNInfo info = asp->GetNearest(tar, platform::NNConstraint::Walkable());
    return info.node ? info.position : tar;
}

GS_REGISTRATION {
    using namespace platform;
    Register<PathGraphExtensions>("PathGraphExtensions")
        .Static()
        .StaticMethod("IsWalkable", &PathGraphExtensions::IsWalkable, {"asp", "tar"})
        .StaticMethod("FindNearestWalkable", &PathGraphExtensions::FindNearestWalkable, {"asp", "tar"});
}
