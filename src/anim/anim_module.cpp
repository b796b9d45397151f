#include "anim/anim_module.h"

#include "lua/lua_module.h"
#include "platform/anim/anim_module.h"
#include "platform/reflect/reflect_module.h"
#include "platform/reflect/type_builder.h"
#include "platform/skeleton/skeleton_scene_module.h"
#include "platform/tween/tween_module.h"
#include "platform/ui/ui_module.h"
#include "shell/shell_module.h"

// At the end of each class's .cpp.
void RegisterAnimatorExtensionsTypes();
void RegisterAnimatorHelperTypes();
void RegisterAuthoringAttributesTypes();
void RegisterCameraRigExtentionTypes();
void RegisterClickPenetratePanelTypes();
void RegisterFrameworkToolsTypes();
void RegisterHomeTestTypes();
void RegisterPlaySpineAnimationTypes();
void RegisterPlayTweenAnimationTypes();
void RegisterRotationTypes();
void RegisterScaleSyncTypes();
void RegisterSpinePlayControllerTypes();
void RegisterSpineSkeletonSeparatorGroupTypes();
void RegisterSpineTrackEntryTypes();
void RegisterTweenExtensionsTypes();

void RegisterAnimModule() {
    static const bool registered = [] {
        RegisterShellModule();
        RegisterLuaModule();
        platform::RegisterPlatformReflectModule();
        platform::RegisterPlatformSkeletonSceneModule();
        platform::RegisterPlatformUiModule();
        platform::RegisterPlatformAnimModule();
        platform::RegisterPlatformTweenModule();
        platform::RunRegistration(&RegisterAnimatorExtensionsTypes);
        platform::RunRegistration(&RegisterAnimatorHelperTypes);
        platform::RunRegistration(&RegisterAuthoringAttributesTypes);
        platform::RunRegistration(&RegisterCameraRigExtentionTypes);
        platform::RunRegistration(&RegisterClickPenetratePanelTypes);
        platform::RunRegistration(&RegisterFrameworkToolsTypes);
        platform::RunRegistration(&RegisterHomeTestTypes);
        platform::RunRegistration(&RegisterPlaySpineAnimationTypes);
        platform::RunRegistration(&RegisterPlayTweenAnimationTypes);
        platform::RunRegistration(&RegisterRotationTypes);
        platform::RunRegistration(&RegisterScaleSyncTypes);
        platform::RunRegistration(&RegisterSpinePlayControllerTypes);
        platform::RunRegistration(&RegisterSpineSkeletonSeparatorGroupTypes);
        platform::RunRegistration(&RegisterSpineTrackEntryTypes);
        platform::RunRegistration(&RegisterTweenExtensionsTypes);
        return true;
    }();
    (void)registered;
}
