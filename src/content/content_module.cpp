/*
 * Registers the reflected types of the content code, once per process however often it is called.
 * The shell, Lua and platform modules are registered first, then the functions declared here run
 * in a fixed order.
 */
#include "content/content_module.h"

#include "lua/lua_module.h"
#include "platform/content/content_module.h"
#include "platform/device/device_module.h"
#include "platform/reflect/reflect_module.h"
#include "platform/reflect/type_builder.h"
#include "shell/shell_module.h"

// At the end of each class's .cpp.
void RegisterAsyncLoadAssetTypes();
// A new registration function needs both a declaration here and a RunRegistration line below; the
// declaration alone registers nothing.
void RegisterAsyncLoadBundleTypes();
void RegisterAsyncLoadRequestTypes();
void RegisterLocalAssetBundleMapTypes();
void RegisterManifestTypes();
void RegisterMrvVersionTypes();
void RegisterResourceAssetBundleTypes();
void RegisterResourceEditorTypes();
void RegisterResourceReferenceTypes();
void RegisterResourceSystemTypes();
void RegisterVersionDescTypes();
void RegisterVersionSystemTypes();

void RegisterContentModule() {
    // The initialiser of a local static runs once, and other threads arriving meanwhile wait for
    // it. A registration that called back into this function would re-enter the initialiser, which
    // is undefined behaviour.
    static const bool registered = [] {
        RegisterShellModule();
        RegisterLuaModule();
        platform::RegisterPlatformContentModule();
        platform::RegisterPlatformDeviceModule();
        platform::RegisterPlatformReflectModule();
        platform::RunRegistration(&RegisterLocalAssetBundleMapTypes);
        platform::RunRegistration(&RegisterMrvVersionTypes);
        platform::RunRegistration(&RegisterResourceReferenceTypes);
        platform::RunRegistration(&RegisterResourceSystemTypes);
        platform::RunRegistration(&RegisterVersionDescTypes);
        platform::RunRegistration(&RegisterVersionSystemTypes);
        // The asset-bundle backend: the operations' base before the operations, they before the backends.
        platform::RunRegistration(&RegisterManifestTypes);
        // Holds the base AsyncLoadOperation as well, hence its place ahead of the next two.
        platform::RunRegistration(&RegisterAsyncLoadRequestTypes);
        platform::RunRegistration(&RegisterAsyncLoadBundleTypes);
        platform::RunRegistration(&RegisterAsyncLoadAssetTypes);
        platform::RunRegistration(&RegisterResourceAssetBundleTypes);
        platform::RunRegistration(&RegisterResourceEditorTypes);
        return true;
    }();
    (void)registered;
}
