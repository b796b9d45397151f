/*
 * Registers the reflected types of the UI library together with the modules it builds on. The
 * modules come first, then each UI class through RunRegistration. All of it runs inside the
 * initializer of a function-local static, so the first call does the work and later calls return
 * at once.
 */
#include "ui/ui_module.h"

#include "content/content_module.h"
#include "events/events_module.h"
#include "map/input/input_module.h"
#include "platform/reflect/reflect_module.h"
#include "platform/reflect/type_builder.h"
#include "platform/text/text_module.h"
#include "platform/tween/tween_module.h"
#include "platform/ui/ui_module.h"
#include "shell/shell_module.h"

// At the end of each class's .cpp.
void RegisterUiRootHelperTypes();

// These functions are declared here by hand, so each name must match its definition exactly; a
// mismatch only shows up when linking.
void RegisterCameraGaussianBlurTypes();
void RegisterEngineExtentionTypes();
void RegisterMrvToolsTypes();
void RegisterSceneObjectExtentionTypes();
void RegisterTransformExtentionTypes();
void RegisterUiFollowTargetTypes();
void RegisterUiImageSolidColorTypes();
void RegisterUiScreenBlurTextureTypes();
void RegisterUiSectorLayoutTypes();
void RegisterUiTextPunctuationExtentionTypes();
void RegisterUiToggleGroupTypes();
void RegisterUiToggleItemTypes();
void RegisterUiTrackTargetTypes();
void RegisterUiTextExtendTypes();
void RegisterUiTextUrlTypes();
void RegisterTweenHelperTypes();
void RegisterUiScrollerLineTypes();
void RegisterUiScrollerViewTypes();
void RegisterUiModule() {
    // C++ runs this initializer once, even with concurrent callers, who wait for it to finish. If
    // a step throws, the static stays uninitialized and the next call starts again from the first
    // step. Nothing called from here may call RegisterUiModule, since re-entering the initializer
    // is undefined behaviour.
    static const bool registered = [] {
        // The modules go first so that the types they register are in place before the UI classes
        // name them as bases, fields or parameters.
        RegisterShellModule();
        RegisterEventsModule();
        RegisterMapInputModule();
        platform::RegisterPlatformReflectModule();
        platform::RegisterPlatformUiModule();
        // The components draw texts, load sprites and use delayed calls.
        platform::RegisterPlatformTextModule();
        platform::RegisterPlatformTweenModule();
        RegisterContentModule();
        // A new UI class needs two entries: its declaration above and a call in this list.
        platform::RunRegistration(&RegisterUiRootHelperTypes);
        platform::RunRegistration(&RegisterCameraGaussianBlurTypes);
        platform::RunRegistration(&RegisterEngineExtentionTypes);
        platform::RunRegistration(&RegisterMrvToolsTypes);
        platform::RunRegistration(&RegisterSceneObjectExtentionTypes);
        platform::RunRegistration(&RegisterTransformExtentionTypes);
        platform::RunRegistration(&RegisterUiFollowTargetTypes);
        platform::RunRegistration(&RegisterUiImageSolidColorTypes);
        platform::RunRegistration(&RegisterUiScreenBlurTextureTypes);
        platform::RunRegistration(&RegisterUiSectorLayoutTypes);
        platform::RunRegistration(&RegisterUiTextPunctuationExtentionTypes);
        platform::RunRegistration(&RegisterUiToggleGroupTypes);
        platform::RunRegistration(&RegisterUiToggleItemTypes);
        platform::RunRegistration(&RegisterUiTrackTargetTypes);
        platform::RunRegistration(&RegisterUiTextExtendTypes);
        platform::RunRegistration(&RegisterUiTextUrlTypes);
        platform::RunRegistration(&RegisterTweenHelperTypes);
        platform::RunRegistration(&RegisterUiScrollerLineTypes);
        platform::RunRegistration(&RegisterUiScrollerViewTypes);
        // The value carries no result; it gives the static something to hold, and the cast below
        // marks the variable as used.
        return true;
    }();
    (void)registered;
}
