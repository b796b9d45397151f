/*
 * Runs the type registrations for clips, mixers and sources once, from the initialiser of a
 * function-local static that brings in the reflect module first; later calls find it set and do
 * nothing.
 */
#include "platform/audio/audio_module.h"

#include "platform/reflect/reflect_module.h"
#include "platform/reflect/type_builder.h"

namespace platform {

// At the end of each class's .cpp.
void RegisterAudioClipTypes();
void RegisterAudioMixerTypes();
void RegisterAudioSourceTypes();

void RegisterPlatformAudioModule() {
    static const bool registered = [] {
        RegisterPlatformReflectModule();
        RunRegistration(&RegisterAudioClipTypes);
        RunRegistration(&RegisterAudioMixerTypes);
        RunRegistration(&RegisterAudioSourceTypes);
        return true;
    }();
    (void)registered;
}

}  // namespace platform
