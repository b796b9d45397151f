/*
 * Registers the text types by reflection, after running the reflect, UI, content and render
 * registrations.
 */
#include "platform/text/text_module.h"
#include "platform/content/content_module.h"
#include "platform/reflect/reflect_module.h"
#include "platform/reflect/type_builder.h"
#include "platform/render/render_module.h"
#include "platform/ui/ui_module.h"

namespace platform {

// At the end of each class's .cpp.
void RegisterFontTypes();
void RegisterFontAssets();
void RegisterTextLayoutTypes();

void RegisterPlatformTextModule() {
    // A function-local static runs its initialiser once, so later calls return at once. Nothing
    // called from the lambda may call back here, since re-entering it is undefined.
    static const bool registered = [] {
        RegisterPlatformReflectModule();
        RegisterPlatformUiModule();
        RegisterPlatformContentModule();
        RegisterPlatformRenderModule();
        RunRegistration(&RegisterFontTypes);
        RunRegistration(&RegisterFontAssets);
        RunRegistration(&RegisterTextLayoutTypes);
        return true;
    }();
    (void)registered;
}

}  // namespace platform
