/*
 * The static's initialiser runs on the first call only, registering the net, Lua and UI modules
 * before it passes on WebAccessManager's own registration function.
 */
#include "net/web_access_module.h"

#include "lua/lua_module.h"
#include "net/net_module.h"
#include "platform/reflect/type_builder.h"
#include "ui/ui_module.h"

// At the end of each class's .cpp.
void RegisterWebAccessManagerTypes();

void RegisterNetWebModule() {
    static const bool registered = [] {
        RegisterNetModule();
        RegisterLuaModule();
        RegisterUiModule();
        platform::RunRegistration(&RegisterWebAccessManagerTypes);
        return true;
    }();
    (void)registered;
}
