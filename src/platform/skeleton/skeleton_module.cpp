/*
 * Registers the skeleton component types with the reflection system, once per process, after the
 * modules they build on.
 */
#include "platform/skeleton/skeleton_module.h"
#include "platform/content/content_module.h"
#include "platform/reflect/reflect_module.h"
#include "platform/reflect/type_builder.h"
#include "platform/render/render_module.h"
#include "platform/ui/ui_module.h"

namespace platform {

// At the end of each class's .cpp.
void RegisterSkeletonGraphicTypes();
void RegisterSkeletonRenderSeparatorTypes();
void RegisterSkeletonRendererTypes();

void RegisterPlatformSkeletonModule() {
    // The static's initialiser runs on the first call only, so repeated calls register nothing
    // twice.
    static const bool registered = [] {
        RegisterPlatformReflectModule();
        RegisterPlatformContentModule();
        RegisterPlatformUiModule();
        RegisterPlatformRenderModule();
        // Runs after the four modules above, so their types are registered before these classes
        // refer to them.
        RunRegistration(&RegisterSkeletonGraphicTypes);
        RunRegistration(&RegisterSkeletonRenderSeparatorTypes);
        RunRegistration(&RegisterSkeletonRendererTypes);
        return true;
    }();
    (void)registered;
}

}  // namespace platform
