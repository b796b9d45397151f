/*
 * Registers the 2D physics types with the reflection layer, after the reflect module and with
 * Collider2D ahead of the shape colliders that derive from it.
 */
#include "platform/physics2d/physics2d_module.h"

#include "platform/reflect/reflect_module.h"
#include "platform/reflect/type_builder.h"

namespace platform {

// At the end of each class's .cpp.
void RegisterCollider2dTypes();
void RegisterPhysics2dTypes();
void RegisterRigidbody2dTypes();
void RegisterShapeColliders2dTypes();

void RegisterPlatformPhysics2dModule() {
    // The static's initialiser runs once, so other modules can call this freely.
    static const bool registered = [] {
        RegisterPlatformReflectModule();
        RunRegistration(&RegisterCollider2dTypes);
        RunRegistration(&RegisterPhysics2dTypes);
        RunRegistration(&RegisterRigidbody2dTypes);
        RunRegistration(&RegisterShapeColliders2dTypes);
        return true;
    }();
    (void)registered;
}

}  // namespace platform
