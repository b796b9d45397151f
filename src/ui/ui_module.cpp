#include "ui/ui_module.h"

#include "events/events_module.h"
#include "platform/reflect/type_builder.h"
#include "platform/ui/ui_module.h"
#include "shell/shell_module.h"

// At the end of each class's .cpp.
void RegisterUiRootHelperTypes();

void RegisterShellUiModule() {
    static const bool registered = [] {
        RegisterShellModule();
        RegisterEventsModule();
        platform::RegisterUiModule();
        platform::RunRegistration(&RegisterUiRootHelperTypes);
        return true;
    }();
    (void)registered;
}
