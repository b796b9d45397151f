/*
 * Brings up type registration for the Lua library and the modules it builds on, in one call that
 * may be repeated. RegisterLuaModule first calls the registration of the other modules, then runs
 * this library's own functions through RunRegistration.
 */
#include "lua/lua_module.h"

#include "net/net_module.h"
#include "platform/behaviortree/behaviortree_module.h"
#include "platform/content/content_module.h"
#include "platform/input/input_module.h"
#include "platform/reflect/reflect_module.h"
#include "platform/reflect/type_builder.h"
#include "platform/ui/ui_module.h"
#include "shell/shell_module.h"

// At the end of each class's .cpp.
void RegisterBtLuaActionTypes();
void RegisterBtLuaConditionalTypes();
void RegisterLuaBehaviourTypes();
void RegisterLuaDelegatesTypes();
void RegisterLuaRoutineTypes();
void RegisterLuaSystemTypes();
void RegisterLuaUiEventListenerTypes();
void RegisterSimpleBoolComparisonTypes();

void RegisterLuaModule() {
    // The initializer of a function-local static runs once, even with several threads calling, so
    // later calls do nothing. An exception leaves it uninitialized, and the next call starts again
    // from the first module.
    static const bool registered = [] {
        RegisterShellModule();
        platform::RegisterPlatformInputModule();
        platform::RegisterPlatformReflectModule();
        platform::RegisterPlatformContentModule();
        platform::RegisterPlatformUiModule();
        platform::RegisterPlatformBehaviortreeModule();
        RegisterNetModule();
        platform::RunRegistration(&RegisterBtLuaActionTypes);
        platform::RunRegistration(&RegisterBtLuaConditionalTypes);
        platform::RunRegistration(&RegisterLuaBehaviourTypes);
        platform::RunRegistration(&RegisterLuaDelegatesTypes);
        platform::RunRegistration(&RegisterLuaRoutineTypes);
        platform::RunRegistration(&RegisterLuaSystemTypes);
        platform::RunRegistration(&RegisterLuaUiEventListenerTypes);
        platform::RunRegistration(&RegisterSimpleBoolComparisonTypes);
        return true;
    }();
    (void)registered;
}
