/*
 * Registers the SDK bridges' types for the reflection system, after the modules they build on. The
 * work sits in the initialiser of a function-local static, so repeated calls register once.
 */
#include "sdk/sdk_module.h"
#include "lua/lua_module.h"
#include "net/net_module.h"
#include "platform/device/device_module.h"
#include "platform/reflect/type_builder.h"
#include "shell/shell_module.h"

// At the end of each class's .cpp.
void RegisterGameSdkListenerTypes();
// Declared here by hand, so a new class needs both a declaration and a RunRegistration line below.
void RegisterGameSdkTypes();
void RegisterNativeConnectTypes();
void RegisterTapGameAdsSdkTypes();
void RegisterTapGameSdkListenerTypes();
void RegisterTapGameSdkTypes();

void RegisterSdkModule() {
    static const bool registered = [] {
        RegisterShellModule();
        RegisterLuaModule();
        RegisterNetModule();
        platform::RegisterPlatformDeviceModule();
        platform::RunRegistration(&RegisterGameSdkListenerTypes);
        platform::RunRegistration(&RegisterGameSdkTypes);
        platform::RunRegistration(&RegisterNativeConnectTypes);
        platform::RunRegistration(&RegisterTapGameAdsSdkTypes);
        platform::RunRegistration(&RegisterTapGameSdkListenerTypes);
        platform::RunRegistration(&RegisterTapGameSdkTypes);
        return true;
    }();
    (void)registered;
}
