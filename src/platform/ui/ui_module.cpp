/*
 * Registers the UI types once per process, however often RegisterPlatformUiModule is called. It
 * first brings up the graphics, tween, reflect and input modules, then hands each UI class's
 * registration function to RunRegistration in the order listed. A new UI class needs both a
 * declaration up here and a line in that list, since the declaration alone runs nothing.
 */
#include "platform/ui/ui_module.h"

#include "platform/graphics/graphics_module.h"
#include "platform/input/input_module.h"
#include "platform/reflect/reflect_module.h"
#include "platform/reflect/type_builder.h"
#include "platform/tween/tween_module.h"

// At the end of each class's .cpp.
void RegisterCanvasScreenTypes();
// Declared outside the namespace because these functions are defined at global scope. Moved inside
// platform, the same declarations would name different functions, and the link would fail.
void RegisterEventSystemTypes();
void RegisterEventTriggerTypes();
void RegisterMaskTypes();
void RegisterPointerEventDataTypes();
void RegisterScrollRectTypes();
void RegisterLayoutGroupTypes();

namespace platform {

// At the end of each class's .cpp.
void RegisterButtonTypes();
void RegisterCanvasTypes();
void RegisterCanvasGroupTypes();
void RegisterEventTypes();
void RegisterGraphicTypes();
void RegisterImageTypes();
void RegisterRawImageTypes();
void RegisterSelectableTypes();
void RegisterSliderTypes();
void RegisterTextTypes();
void RegisterToggleTypes();
void RegisterUiTweensTypes();

void RegisterCanvasScalerTypes();
void RegisterPlatformUiModule() {
    // The static's initialiser does the work, so the language runs it once and makes concurrent
    // callers wait. None of the functions called inside may call back into this one, because
    // re-entering a static's initialisation is undefined. If one throws, the next call starts the
    // whole list again.
    static const bool registered = [] {
        RegisterPlatformGraphicsModule();
        RegisterPlatformTweenModule();
        RegisterPlatformReflectModule();
        RegisterPlatformInputModule();
        RunRegistration(&RegisterButtonTypes);
        RunRegistration(&RegisterCanvasTypes);
        RunRegistration(&RegisterCanvasGroupTypes);
        RunRegistration(&::RegisterCanvasScreenTypes);
        RunRegistration(&RegisterEventTypes);
        RunRegistration(&::RegisterEventSystemTypes);
        RunRegistration(&::RegisterEventTriggerTypes);
        RunRegistration(&RegisterGraphicTypes);
        RunRegistration(&RegisterImageTypes);
        RunRegistration(&::RegisterMaskTypes);
        RunRegistration(&::RegisterPointerEventDataTypes);
        RunRegistration(&RegisterRawImageTypes);
        RunRegistration(&RegisterSelectableTypes);
        RunRegistration(&RegisterSliderTypes);
        RunRegistration(&RegisterTextTypes);
        RunRegistration(&RegisterToggleTypes);
        RunRegistration(&RegisterUiTweensTypes);
        RunRegistration(&RegisterCanvasScalerTypes);
        RunRegistration(&::RegisterScrollRectTypes);
        RunRegistration(&::RegisterLayoutGroupTypes);
        return true;
    }();
    (void)registered;
}

}  // namespace platform
