/*
 * Runs the type registrations of the platform layer, the game modules and the client's own
 * components in one fixed sequence. ClientHost's constructor calls it before it checks the
 * settings or builds the world, so the types are known by the time scenes refer to them by name.
 * The platform's reflect module comes first and the client's classes last. Platform and game
 * modules are interleaved between them, so regrouping the calls by layer would change the order.
 */
#include "client/client_module.h"

#include "anim/anim_module.h"
#include "audio/audio_module.h"
#include "content/content_module.h"
#include "events/events_module.h"
#include "lua/lua_module.h"
#include "map/input/input_module.h"
#include "map/map_module.h"
#include "net/net_module.h"
#include "net/web_access_module.h"
#include "platform/anim/anim_module.h"
#include "platform/audio/audio_module.h"
#include "platform/behaviortree/behaviortree_module.h"
#include "platform/content/content_module.h"
#include "platform/device/device_module.h"
#include "platform/graphics/graphics_module.h"
#include "platform/input/input_module.h"
#include "platform/pathfinding/pathfinding_module.h"
#include "platform/physics2d/physics2d_module.h"
#include "platform/reflect/reflect_module.h"
#include "platform/reflect/type_builder.h"
#include "platform/render/render_module.h"
#include "platform/skeleton/skeleton_module.h"
#include "platform/text/text_module.h"
#include "platform/tilemap/tilemap_module.h"
#include "platform/tween/tween_module.h"
#include "platform/ui/ui_module.h"
#include "sdk/sdk_module.h"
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

// A new module gets its call after the modules whose types it builds on. A new client class needs
// both a declaration above and a RunRegistration call below.
void RegisterClientModule() {
    // The initializer of a function-local static runs once, and concurrent first callers wait for
    // it, so a second ClientHost in the same process passes straight through. If a registration
    // throws, the static stays uninitialized and the next call begins again with the first module.
    static const bool registered = [] {
        platform::RegisterPlatformReflectModule();
        RegisterShellModule();
        platform::RegisterPlatformInputModule();
        platform::RegisterPlatformAudioModule();
        platform::RegisterPlatformTweenModule();
        platform::RegisterPlatformGraphicsModule();
        platform::RegisterPlatformUiModule();
        platform::RegisterPlatformContentModule();
        platform::RegisterPlatformBehaviortreeModule();
        RegisterEventsModule();
        RegisterNetModule();
        RegisterLuaModule();
        platform::RegisterPlatformDeviceModule();
        RegisterContentModule();
        RegisterAudioModule();
        RegisterMapInputModule();
        RegisterUiModule();
        platform::RegisterPlatformTilemapModule();
        RegisterMapModule();
        platform::RegisterPlatformPhysics2dModule();
        platform::RegisterPlatformRenderModule();
        platform::RegisterPlatformTextModule();
        platform::RegisterPlatformPathfindingModule();
        platform::RegisterPlatformSkeletonModule();
        platform::RegisterPlatformAnimModule();
        RegisterAnimModule();
        RegisterNetWebModule();
        RegisterSdkModule();
        // These come last because they name types of the modules above, such as Behaviour as their
        // base.
        platform::RunRegistration(&RegisterBootTypes);
        platform::RunRegistration(&RegisterControlBindingTypes);
        platform::RunRegistration(&RegisterGameLoadingTypes);
        platform::RunRegistration(&RegisterGameMainTypes);
        platform::RunRegistration(&RegisterGameStartTypes);
        platform::RunRegistration(&RegisterSplashTypes);
        platform::RunRegistration(&RegisterUpdateSceneTypes);
        // The value itself means nothing; it gives the static something to hold.
        return true;
    }();
    (void)registered;
}
