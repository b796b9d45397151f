/*
 * Registers the content classes with the reflection system, once per process, after the audio,
 * reflect and graphics modules have been registered.
 */
#include "platform/content/content_module.h"

#include "platform/audio/audio_module.h"
#include "platform/graphics/graphics_module.h"
#include "platform/reflect/reflect_module.h"
#include "platform/reflect/type_builder.h"

namespace platform {

// At the end of each class's .cpp.
void RegisterAssetBundleTypes();
void RegisterSkeletonDataAssetTypes();
void RegisterSpriteAtlasTypes();
void RegisterTextAssetTypes();
void RegisterVideoClipTypes();

void RegisterPlatformContentModule() {
    // The initializer of a function-local static runs on the first call only, and C++ makes
    // concurrent first callers wait for it, so repeated calls register nothing twice.
    static const bool registered = [] {
        RegisterPlatformAudioModule();
        RegisterPlatformReflectModule();
        RegisterPlatformGraphicsModule();
        RunRegistration(&RegisterAssetBundleTypes);
        RunRegistration(&RegisterSkeletonDataAssetTypes);
        RunRegistration(&RegisterSpriteAtlasTypes);
        RunRegistration(&RegisterTextAssetTypes);
        RunRegistration(&RegisterVideoClipTypes);
        return true;
    }();
    (void)registered;
}

}  // namespace platform
