/*
 * Registers the audio types for reflection after running the registration of the modules listed
 * before them. Callers may invoke it repeatedly, as the work is done once.
 */
#include "audio/audio_module.h"

#include "content/content_module.h"
#include "lua/lua_module.h"
#include "platform/audio/audio_module.h"
#include "platform/content/content_module.h"
#include "platform/reflect/type_builder.h"
#include "platform/tween/tween_module.h"
#include "platform/ui/ui_module.h"
#include "shell/shell_module.h"

// At the end of each class's .cpp.
void RegisterAudioSystemTypes();
void RegisterButtonClickAudioTypes();
void RegisterPlayAudioComponentTypes();

void RegisterAudioModule() {
    // The initialiser of a function-local static runs once, even with concurrent callers. A module
    // called from here must not call back into this function, since re-entering the initialiser is
    // undefined.
    static const bool registered = [] {
        RegisterShellModule();
        RegisterContentModule();
        RegisterLuaModule();
        platform::RegisterPlatformAudioModule();
        platform::RegisterPlatformTweenModule();
        platform::RegisterPlatformUiModule();
        platform::RegisterPlatformContentModule();
        platform::RunRegistration(&RegisterAudioSystemTypes);
        platform::RunRegistration(&RegisterButtonClickAudioTypes);
        platform::RunRegistration(&RegisterPlayAudioComponentTypes);
        return true;
    }();
    (void)registered;
}
