#include "platform/reflect/reflect_module.h"

#include "platform/reflect/type_builder.h"

namespace platform {

// At the end of each class's .cpp.
void RegisterCoreTypes();
void RegisterMathTypes();

void RegisterPlatformReflectModule() {
    static const bool registered = [] {
        RunRegistration(&RegisterCoreTypes);
        RunRegistration(&RegisterMathTypes);
        return true;
    }();
    (void)registered;
}

}  // namespace platform
