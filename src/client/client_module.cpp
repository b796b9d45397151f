#include "client/client_module.h"

#include "content/content_module.h"
#include "events/events_module.h"
#include "lua/lua_module.h"
#include "net/net_module.h"
#include "platform/behaviortree/behaviortree_module.h"
#include "platform/content/content_module.h"
#include "platform/device/device_module.h"
#include "platform/reflect/reflect_module.h"
#include "platform/reflect/type_builder.h"
#include "platform/tween/tween_module.h"
#include "platform/ui/ui_module.h"
#include "shell/shell_module.h"
#include "ui/ui_module.h"

// At the end of each class's .cpp.
void RegisterBootTypes();
void RegisterControlBindingTypes();
void RegisterGameLoadingTypes();
void RegisterGameMainTypes();
void RegisterGameStartTypes();
void RegisterSplashTypes();
void RegisterUpdateSceneTypes();

void RegisterClientModule() {
    static const bool registered = [] {
        platform::RegisterReflectModule();
        platform::RegisterTweenModule();
        platform::RegisterUiModule();
        platform::RegisterContentModule();
        platform::RegisterBehaviorTreeModule();
        platform::RegisterDeviceModule();
        RegisterShellModule();
        RegisterEventsModule();
        RegisterNetModule();
        RegisterLuaModule();
        RegisterContentServicesModule();
        RegisterShellUiModule();
        platform::RunRegistration(&RegisterBootTypes);
        platform::RunRegistration(&RegisterControlBindingTypes);
        platform::RunRegistration(&RegisterGameLoadingTypes);
        platform::RunRegistration(&RegisterGameMainTypes);
        platform::RunRegistration(&RegisterGameStartTypes);
        platform::RunRegistration(&RegisterSplashTypes);
        platform::RunRegistration(&RegisterUpdateSceneTypes);
        return true;
    }();
    (void)registered;
}
