/*
 * Brings the animation module's types into the reflection registry in one call. RegisterAnimModule
 * first runs the registrations of the modules listed ahead of its own, then passes one function
 * for each of this folder's registering source files to RunRegistration. The whole sequence sits
 * in the initialiser of a function-local static, so later calls cost a check and register nothing
 * again. No header declares the functions; the declarations here have to match the definitions by
 * name and signature, or linking fails.
 */
#include "anim/anim_module.h"
#include "lua/lua_module.h"
#include "platform/anim/anim_module.h"
#include "platform/reflect/type_builder.h"
#include "platform/render/render_module.h"
#include "platform/skeleton/skeleton_module.h"
#include "platform/tilemap/tilemap_module.h"
#include "shell/shell_module.h"

// At the end of each class's .cpp.
void RegisterAnimatorExtensionsTypes();
void RegisterAnimatorHelperTypes();
void RegisterAuthoringAttributesTypes();
void RegisterCameraRigExtentionTypes();
void RegisterClickPenetratePanelTypes();
void RegisterColorGradingExtentionsTypes();
void RegisterEffectSpriteFlowLightTypes();
void RegisterFrameworkToolsTypes();
void RegisterHomeTestTypes();
void RegisterPlaySpineAnimationTypes();
void RegisterPlayTweenAnimationTypes();
void RegisterRotationTypes();
void RegisterScaleSyncTypes();
void RegisterSpineAndSpriteAlphaTypes();
void RegisterSpinePlayControllerTypes();
void RegisterSpineSkeletonColorGradingTypes();
void RegisterSpineSkeletonSeparatorGroupTypes();
void RegisterSpineTrackEntryTypes();
void RegisterSpritesColorGradingTypes();
void RegisterTweenExtensionsTypes();
void RegisterVfxUvEffectModifyTypes();
void RegisterVfxUvFlowEffectTypes();

// One function can cover several classes: this one registers SpriteSizeToCollider, RegionEditor
// and TileMapTool.
void RegisterAuthoringAidsTypes();
void RegisterButtonExtensionsTypes();
void RegisterConicalColliderTypes();
void RegisterSectorAreaViewTypes();
void RegisterUiImageColorExtentionTypes();
// Callers may call this repeatedly, also from several threads: C++ runs the static's initialiser
// once and makes the others wait. It must not be reached again from inside one of the
// registrations below, because re-entering a static's initialisation is undefined behaviour.
void RegisterAnimModule() {
    static const bool registered = [] {
        // Other modules go first, so that base types such as Behaviour and Graphic have had their
        // turn before the classes below name them as bases.
        RegisterShellModule();
        RegisterLuaModule();
        platform::RegisterPlatformSkeletonModule();
        platform::RegisterPlatformAnimModule();
        platform::RegisterPlatformRenderModule();
        platform::RegisterPlatformTilemapModule();
        // A new source file needs both a declaration above and a line here; with the declaration
        // alone the build succeeds but this function never registers its types.
        platform::RunRegistration(&RegisterAnimatorExtensionsTypes);
        platform::RunRegistration(&RegisterAnimatorHelperTypes);
        platform::RunRegistration(&RegisterAuthoringAttributesTypes);
        platform::RunRegistration(&RegisterCameraRigExtentionTypes);
        platform::RunRegistration(&RegisterClickPenetratePanelTypes);
        platform::RunRegistration(&RegisterColorGradingExtentionsTypes);
        platform::RunRegistration(&RegisterEffectSpriteFlowLightTypes);
        platform::RunRegistration(&RegisterFrameworkToolsTypes);
        platform::RunRegistration(&RegisterHomeTestTypes);
        platform::RunRegistration(&RegisterPlaySpineAnimationTypes);
        platform::RunRegistration(&RegisterPlayTweenAnimationTypes);
        platform::RunRegistration(&RegisterRotationTypes);
        platform::RunRegistration(&RegisterScaleSyncTypes);
        platform::RunRegistration(&RegisterSpineAndSpriteAlphaTypes);
        platform::RunRegistration(&RegisterSpinePlayControllerTypes);
        platform::RunRegistration(&RegisterSpineSkeletonColorGradingTypes);
        platform::RunRegistration(&RegisterSpineSkeletonSeparatorGroupTypes);
        platform::RunRegistration(&RegisterSpineTrackEntryTypes);
        platform::RunRegistration(&RegisterSpritesColorGradingTypes);
        platform::RunRegistration(&RegisterTweenExtensionsTypes);
        platform::RunRegistration(&RegisterVfxUvEffectModifyTypes);
        platform::RunRegistration(&RegisterVfxUvFlowEffectTypes);
        platform::RunRegistration(&RegisterAuthoringAidsTypes);
        platform::RunRegistration(&RegisterButtonExtensionsTypes);
        platform::RunRegistration(&RegisterConicalColliderTypes);
        platform::RunRegistration(&RegisterSectorAreaViewTypes);
        platform::RunRegistration(&RegisterUiImageColorExtentionTypes);
        return true;
    }();
    (void)registered;
}
