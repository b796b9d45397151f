#include "platform/content/content_module.h"

#include "platform/reflect/reflect_module.h"
#include "platform/reflect/type_builder.h"
#include "platform/ui/ui_module.h"

namespace platform {

// At the end of each class's .cpp.
void RegisterAudioClipTypes();
void RegisterMaterialTypes();
void RegisterSkeletonDataAssetTypes();
void RegisterSpriteAtlasTypes();
void RegisterTextAssetTypes();
void RegisterTexture2dTypes();
void RegisterVideoClipTypes();

void RegisterContentModule() {
    static const bool registered = [] {
        RegisterReflectModule();
        RegisterUiModule();
        RunRegistration(&RegisterAudioClipTypes);
        RunRegistration(&RegisterMaterialTypes);
        RunRegistration(&RegisterSkeletonDataAssetTypes);
        RunRegistration(&RegisterSpriteAtlasTypes);
        RunRegistration(&RegisterTextAssetTypes);
        RunRegistration(&RegisterTexture2dTypes);
        RunRegistration(&RegisterVideoClipTypes);
        return true;
    }();
    (void)registered;
}

}  // namespace platform
