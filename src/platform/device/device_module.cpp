#include "platform/device/device_module.h"

#include "platform/reflect/reflect_module.h"
#include "platform/reflect/type_builder.h"

// At the end of each class's .cpp.
void RegisterApplicationTypes();

namespace platform {

void RegisterDeviceModule() {
    static const bool registered = [] {
        RegisterReflectModule();
        RunRegistration(&::RegisterApplicationTypes);
        return true;
    }();
    (void)registered;
}

}  // namespace platform
