#include "ui/ui_module.h"

#include "events/events_module.h"
#include "map/input/input_module.h"
#include "platform/reflect/reflect_module.h"
#include "platform/reflect/type_builder.h"
#include "platform/ui/ui_module.h"
#include "shell/shell_module.h"

// At the end of each class's .cpp.
void RegisterUiRootHelperTypes();

void RegisterUiModule() {
    static const bool registered = [] {
        RegisterShellModule();
        RegisterEventsModule();
        RegisterMapInputModule();
        platform::RegisterPlatformReflectModule();
        platform::RegisterPlatformUiModule();
        platform::RunRegistration(&RegisterUiRootHelperTypes);
        return true;
    }();
    (void)registered;
}
