/*
 * Registers the platform reflection, shell and events modules first, then the network types that
 * build on them; the function-local static makes repeated calls run the sequence once.
 */
#include "net/net_module.h"

#include "events/events_module.h"
#include "platform/reflect/reflect_module.h"
#include "platform/reflect/type_builder.h"
#include "shell/shell_module.h"

// At the end of each class's .cpp.
void RegisterNetworkSystemTypes();

void RegisterNetModule() {
    static const bool registered = [] {
        platform::RegisterPlatformReflectModule();
        RegisterShellModule();
        RegisterEventsModule();
        platform::RunRegistration(&RegisterNetworkSystemTypes);
        return true;
    }();
    (void)registered;
}
