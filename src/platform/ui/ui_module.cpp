#include "platform/ui/ui_module.h"

#include "platform/reflect/reflect_module.h"
#include "platform/reflect/type_builder.h"
#include "platform/tween/tween_module.h"

namespace platform {

// At the end of each class's .cpp.
void RegisterButtonTypes();
void RegisterCanvasTypes();
void RegisterCanvasGroupTypes();
void RegisterEventTypes();
void RegisterGraphicTypes();
void RegisterImageTypes();
void RegisterSelectableTypes();
void RegisterSliderTypes();
void RegisterSpriteTypes();
void RegisterTextTypes();
void RegisterToggleTypes();
void RegisterUiTweensTypes();

void RegisterUiModule() {
    static const bool registered = [] {
        RegisterReflectModule();
        RegisterTweenModule();
        RunRegistration(&RegisterButtonTypes);
        RunRegistration(&RegisterCanvasTypes);
        RunRegistration(&RegisterCanvasGroupTypes);
        RunRegistration(&RegisterEventTypes);
        RunRegistration(&RegisterGraphicTypes);
        RunRegistration(&RegisterImageTypes);
        RunRegistration(&RegisterSelectableTypes);
        RunRegistration(&RegisterSliderTypes);
        RunRegistration(&RegisterSpriteTypes);
        RunRegistration(&RegisterTextTypes);
        RunRegistration(&RegisterToggleTypes);
        RunRegistration(&RegisterUiTweensTypes);
        return true;
    }();
    (void)registered;
}

}  // namespace platform
