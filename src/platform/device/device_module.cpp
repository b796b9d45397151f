/*
 * Registers the device classes for scripts at most once per process: the work sits in the
 * initialiser of a function-local static, which later calls skip.
 */
#include "platform/device/device_module.h"

#include "platform/reflect/reflect_module.h"
#include "platform/reflect/type_builder.h"

// At the end of each class's .cpp.
void RegisterApplicationTypes();
void RegisterHandheldTypes();

namespace platform {

void RegisterPlatformDeviceModule() {
    static const bool registered = [] {
        // The reflection module comes first because both registrations build on it.
        RegisterPlatformReflectModule();
        RunRegistration(&::RegisterApplicationTypes);
        RunRegistration(&::RegisterHandheldTypes);
        return true;
    }();
    (void)registered;
}

}  // namespace platform
