/*
 * Registers the animation types with the reflection system, after the reflection, tween and UI
 * modules have registered theirs.
 */
#include "platform/anim/anim_module.h"
#include "platform/reflect/reflect_module.h"
#include "platform/reflect/type_builder.h"
#include "platform/tween/tween_module.h"
#include "platform/ui/ui_module.h"

namespace platform {

// At the end of each class's .cpp.
void RegisterAnimatorControllerTypes();
void RegisterAnimatorTypes();
void RegisterTweenAnimationTypes();
void RegisterVirtualCameraTypes();

void RegisterPlatformAnimModule() {
    // A function-local static is initialised on the first call only, so repeated calls register
    // nothing twice, and a concurrent first caller waits until it is done.
    static const bool registered = [] {
        RegisterPlatformReflectModule();
        RegisterPlatformTweenModule();
        RegisterPlatformUiModule();
        RunRegistration(&RegisterAnimatorControllerTypes);
        RunRegistration(&RegisterAnimatorTypes);
        RunRegistration(&RegisterTweenAnimationTypes);
        RunRegistration(&RegisterVirtualCameraTypes);
        return true;
    }();
    (void)registered;
}

}  // namespace platform
