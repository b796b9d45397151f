#include "shell/shell_module.h"

#include "platform/reflect/reflect_module.h"
#include "platform/reflect/type_builder.h"

// At the end of each class's .cpp.
void RegisterAppConfigTypes();
void RegisterFpsShowTypes();

void RegisterShellModule() {
    static const bool registered = [] {
        platform::RegisterPlatformReflectModule();
        platform::RunRegistration(&RegisterAppConfigTypes);
        platform::RunRegistration(&RegisterFpsShowTypes);
        return true;
    }();
    (void)registered;
}
