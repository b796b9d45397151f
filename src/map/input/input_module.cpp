/*
 * Registers the reflection data of the map input classes, after the modules listed ahead of them.
 * The per-class functions are declared here by hand instead of through headers, so a new class
 * needs both a declaration and a RunRegistration line.
 */
#include "map/input/input_module.h"

#include "lua/lua_module.h"
#include "platform/device/device_module.h"
#include "platform/input/input_module.h"
#include "platform/reflect/reflect_module.h"
#include "platform/reflect/type_builder.h"
#include "platform/skeleton/skeleton_module.h"
#include "platform/ui/ui_module.h"
#include "shell/shell_module.h"

// At the end of each class's .cpp.
void RegisterSceneInputControllerTypes();
void RegisterRangeCheckTypes();
void RegisterFunctionTypes();
void RegisterTouchJoystickTypes();
void RegisterTouchJoystickSectorTypes();
void RegisterTouchJoystickPanelTypes();
void RegisterBattleMapInputControllerTypes();
void RegisterMapCameraViewTypes();

void RegisterMapInputModule() {
    // The initializer of a function-local static runs once, even with concurrent first callers, so
    // repeated calls of RegisterMapInputModule register nothing twice.
    static const bool registered = [] {
        RegisterShellModule();
        RegisterLuaModule();
        platform::RegisterPlatformInputModule();
        platform::RegisterPlatformDeviceModule();
        platform::RegisterPlatformUiModule();
        platform::RegisterPlatformReflectModule();
        platform::RegisterPlatformSkeletonModule();
        // Classes come after the modules; keep new ones in this block.
        platform::RunRegistration(&RegisterSceneInputControllerTypes);
        platform::RunRegistration(&RegisterRangeCheckTypes);
        platform::RunRegistration(&RegisterFunctionTypes);
        platform::RunRegistration(&RegisterTouchJoystickTypes);
        platform::RunRegistration(&RegisterTouchJoystickSectorTypes);
        platform::RunRegistration(&RegisterTouchJoystickPanelTypes);
        platform::RunRegistration(&RegisterBattleMapInputControllerTypes);
        platform::RunRegistration(&RegisterMapCameraViewTypes);
        return true;
    }();
    (void)registered;
}
