/*
 * Registers the types and assets of the render module. The UI, content and reflect modules go
 * first, then each render function runs through RunRegistration in the order listed.
 */
#include "platform/render/render_module.h"

#include "platform/content/content_module.h"
#include "platform/reflect/reflect_module.h"
#include "platform/reflect/type_builder.h"
#include "platform/ui/ui_module.h"

namespace platform {

// At the end of each class's .cpp.
void RegisterCameraTypes();
void RegisterMeshTypes();
void RegisterMeshRendererTypes();
void RegisterRenderTextureTypes();
void RegisterRendererTypes();
void RegisterShaderTypes();
void RegisterShaderAssets();
void RegisterSortingLayerTypes();
void RegisterSpriteRendererTypes();
void RegisterTilemapRendererTypes();

void RegisterPlatformRenderModule() {
    // Initialising a function-local static runs the lambda on the first call only, and another
    // thread calling meanwhile waits for it. Later calls do nothing, so callers need not check
    // whether it has run.
    static const bool registered = [] {
        RegisterPlatformUiModule();
        RegisterPlatformContentModule();
        RegisterPlatformReflectModule();
        RunRegistration(&RegisterCameraTypes);
        RunRegistration(&RegisterMeshTypes);
        RunRegistration(&RegisterMeshRendererTypes);
        RunRegistration(&RegisterRenderTextureTypes);
        RunRegistration(&RegisterRendererTypes);
        RunRegistration(&RegisterShaderTypes);
        RunRegistration(&RegisterShaderAssets);
        RunRegistration(&RegisterSortingLayerTypes);
        RunRegistration(&RegisterSpriteRendererTypes);
        RunRegistration(&RegisterTilemapRendererTypes);
        return true;
    }();
    (void)registered;
}

}  // namespace platform
