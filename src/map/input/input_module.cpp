#include "map/input/input_module.h"

#include "lua/lua_module.h"
#include "platform/input/input_module.h"
#include "platform/reflect/reflect_module.h"
#include "platform/reflect/type_builder.h"
#include "platform/ui/ui_module.h"
#include "shell/shell_module.h"

// At the end of each class's .cpp.
void RegisterSceneInputControllerTypes();

void RegisterMapInputModule() {
    static const bool registered = [] {
        RegisterShellModule();
        RegisterLuaModule();
        platform::RegisterPlatformInputModule();
        platform::RegisterPlatformUiModule();
        platform::RegisterPlatformReflectModule();
        platform::RunRegistration(&RegisterSceneInputControllerTypes);
        return true;
    }();
    (void)registered;
}
