#include "platform/tween/tween_module.h"

#include "platform/reflect/reflect_module.h"
#include "platform/reflect/type_builder.h"

namespace platform {

// At the end of each class's .cpp.
void RegisterTweenTypes();

void RegisterPlatformTweenModule() {
    static const bool registered = [] {
        RegisterPlatformReflectModule();
        RunRegistration(&RegisterTweenTypes);
        return true;
    }();
    (void)registered;
}

}  // namespace platform
