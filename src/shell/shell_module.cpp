/*
 * Runs the platform's type registration, then that of this program's own classes.
 */
#include "shell/shell_module.h"

#include "platform/reflect/reflect_module.h"
#include "platform/reflect/type_builder.h"

// At the end of each class's .cpp.
void RegisterAppConfigTypes();
void RegisterFpsShowTypes();
void RegisterLoggerTypes();

void RegisterShellModule() {
    // The initializer of a function static runs once, also with concurrent callers, so calling
    // this again registers nothing twice.
    static const bool registered = [] {
        platform::RegisterPlatformReflectModule();
        platform::RunRegistration(&RegisterAppConfigTypes);
        platform::RunRegistration(&RegisterFpsShowTypes);
        platform::RunRegistration(&RegisterLoggerTypes);
        return true;
    }();
    (void)registered;
}
