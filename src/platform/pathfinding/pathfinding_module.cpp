/*
 * Registers the path-finding types with the reflection layer, after the reflect and 2D physics
 * modules have registered theirs.
 */
#include "platform/pathfinding/pathfinding_module.h"
#include "platform/physics2d/physics2d_module.h"
#include "platform/reflect/reflect_module.h"
#include "platform/reflect/type_builder.h"

namespace platform {

// At the end of each class's .cpp.
void RegisterAiLerpTypes();
void RegisterNavGraphTypes();

void RegisterPlatformPathfindingModule() {
    // The initialiser of a local static runs once, so later calls register nothing again.
    static const bool registered = [] {
        RegisterPlatformReflectModule();
        RegisterPlatformPhysics2dModule();
        RunRegistration(&RegisterAiLerpTypes);
        RunRegistration(&RegisterNavGraphTypes);
        return true;
    }();
    (void)registered;
}

}  // namespace platform
