#include "content/content_module.h"

#include "lua/lua_module.h"
#include "platform/content/content_module.h"
#include "platform/device/device_module.h"
#include "platform/reflect/type_builder.h"

// At the end of each class's .cpp.
void RegisterLocalAssetBundleMapTypes();
void RegisterMrvVersionTypes();
void RegisterResourceReferenceTypes();
void RegisterResourceSystemTypes();
void RegisterVersionDescTypes();
void RegisterVersionSystemTypes();

void RegisterContentServicesModule() {
    static const bool registered = [] {
        RegisterLuaModule();
        platform::RegisterContentModule();
        platform::RegisterDeviceModule();
        platform::RunRegistration(&RegisterLocalAssetBundleMapTypes);
        platform::RunRegistration(&RegisterMrvVersionTypes);
        platform::RunRegistration(&RegisterResourceReferenceTypes);
        platform::RunRegistration(&RegisterResourceSystemTypes);
        platform::RunRegistration(&RegisterVersionDescTypes);
        platform::RunRegistration(&RegisterVersionSystemTypes);
        return true;
    }();
    (void)registered;
}
