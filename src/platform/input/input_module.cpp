/*
 * Registers the input types and key codes on the first call, after the reflect module; the
 * function-local static makes later calls do nothing.
 */
#include "platform/input/input_module.h"

#include "platform/reflect/reflect_module.h"
#include "platform/reflect/type_builder.h"

// At the end of each class's .cpp.
void RegisterInputTypes();
void RegisterKeyCodeTypes();

namespace platform {

void RegisterPlatformInputModule() {
    static const bool registered = [] {
        RegisterPlatformReflectModule();
        RunRegistration(&::RegisterInputTypes);
        RunRegistration(&::RegisterKeyCodeTypes);
        return true;
    }();
    (void)registered;
}

}  // namespace platform
