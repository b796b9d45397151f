/*
 * Registers the map code's types, and the modules they rest on, once per process.
 * RegisterMapModule first runs the registrations of the shell, Lua and platform modules, then
 * hands the register functions declared here to RunRegistration one by one. Later calls do
 * nothing.
 */
#include "map/map_module.h"

#include "lua/lua_module.h"
#include "platform/input/input_module.h"
#include "platform/pathfinding/pathfinding_module.h"
#include "platform/physics2d/physics2d_module.h"
#include "platform/reflect/reflect_module.h"
#include "platform/reflect/type_builder.h"
#include "platform/tilemap/tilemap_module.h"
#include "platform/ui/ui_module.h"
#include "shell/shell_module.h"

// At the end of each class's .cpp.
void RegisterMapFlagTileTypes();
void RegisterMapLayoutTypes();

void RegisterCharacterController2dTypes();
void RegisterDragAdsorptionScreenTypes();
void RegisterFishAilerpTypes();
void RegisterGlobalUiClickTypes();
void RegisterHomeRoleAilerpTypes();
void RegisterPathGraphExtensionsTypes();
void RegisterMapModule() {
    // A function-local static is initialised once, and other threads wait for it. If a
    // registration throws, the static stays unset and the next call starts again from the top.
    static const bool registered = [] {
        RegisterShellModule();
        RegisterLuaModule();
        platform::RegisterPlatformReflectModule();
        platform::RegisterPlatformTilemapModule();
        platform::RegisterPlatformPhysics2dModule();
        platform::RegisterPlatformPathfindingModule();
        platform::RegisterPlatformInputModule();
        platform::RegisterPlatformUiModule();
        // Kept after the modules above: this entry, for one, names platform::TileBase as its base.
        platform::RunRegistration(&RegisterMapFlagTileTypes);
        platform::RunRegistration(&RegisterMapLayoutTypes);
        platform::RunRegistration(&RegisterCharacterController2dTypes);
        platform::RunRegistration(&RegisterDragAdsorptionScreenTypes);
        platform::RunRegistration(&RegisterFishAilerpTypes);
        platform::RunRegistration(&RegisterGlobalUiClickTypes);
        platform::RunRegistration(&RegisterHomeRoleAilerpTypes);
        platform::RunRegistration(&RegisterPathGraphExtensionsTypes);
        return true;
    }();
    (void)registered;
}
