#include "map/map_module.h"

#include "lua/lua_module.h"
#include "platform/reflect/reflect_module.h"
#include "platform/reflect/type_builder.h"
#include "platform/tilemap/tilemap_module.h"
#include "shell/shell_module.h"

// At the end of each class's .cpp.
void RegisterMapFlagTileTypes();
void RegisterMapLayoutTypes();

void RegisterMapModule() {
    static const bool registered = [] {
        RegisterShellModule();
        RegisterLuaModule();
        platform::RegisterPlatformReflectModule();
        platform::RegisterPlatformTilemapModule();
        platform::RunRegistration(&RegisterMapFlagTileTypes);
        platform::RunRegistration(&RegisterMapLayoutTypes);
        return true;
    }();
    (void)registered;
}
