#include "platform/anim/anim_module.h"

#include "platform/reflect/reflect_module.h"
#include "platform/reflect/type_builder.h"
#include "platform/tween/tween_module.h"
#include "platform/ui/ui_module.h"

namespace platform {

// At the end of each class's .cpp.
void RegisterAnimatorTypes();
void RegisterAnimatorControllerTypes();
void RegisterTweenAnimationTypes();
void RegisterVirtualCameraTypes();

void RegisterPlatformAnimModule() {
    static const bool registered = [] {
        RegisterPlatformReflectModule();
        RegisterPlatformTweenModule();
        RegisterPlatformUiModule();
        RunRegistration(&RegisterAnimatorTypes);
        RunRegistration(&RegisterAnimatorControllerTypes);
        RunRegistration(&RegisterTweenAnimationTypes);
        RunRegistration(&RegisterVirtualCameraTypes);
        return true;
    }();
    (void)registered;
}

}  // namespace platform
