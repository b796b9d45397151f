/*
 * Registers the event and timer types for reflection, once per process however often it is called:
 * the initialiser of the function-local static runs on the first call only. The shell and platform
 * modules are registered before the types here.
 */
#include "events/events_module.h"

#include "platform/reflect/reflect_module.h"
#include "platform/reflect/type_builder.h"
#include "shell/shell_module.h"

// At the end of each class's .cpp.
void RegisterEventDispatcherTypes();
void RegisterEventManagerTypes();
void RegisterEventNameDefineTypes();
void RegisterTimerManagerTypes();

void RegisterEventsModule() {
    static const bool registered = [] {
        RegisterShellModule();
        platform::RegisterPlatformReflectModule();
        platform::RunRegistration(&RegisterEventDispatcherTypes);
        platform::RunRegistration(&RegisterEventManagerTypes);
        platform::RunRegistration(&RegisterEventNameDefineTypes);
        platform::RunRegistration(&RegisterTimerManagerTypes);
        return true;
    }();
    (void)registered;
}
