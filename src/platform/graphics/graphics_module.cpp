/*
 * Registers the material, sprite and texture types for scripts, once per process, by running them
 * inside the initialiser of a function-local static.
 */
#include "platform/graphics/graphics_module.h"

#include "platform/reflect/reflect_module.h"
#include "platform/reflect/type_builder.h"

namespace platform {

// At the end of each class's .cpp.
void RegisterMaterialTypes();
void RegisterSpriteTypes();
void RegisterTexture2dTypes();

void RegisterPlatformGraphicsModule() {
    static const bool registered = [] {
        // Reflection must be registered before the types that are described through it.
        RegisterPlatformReflectModule();
        RunRegistration(&RegisterMaterialTypes);
        RunRegistration(&RegisterSpriteTypes);
        RunRegistration(&RegisterTexture2dTypes);
        return true;
    }();
    (void)registered;
}

}  // namespace platform
