/*
 * Exposes the canvas group fade to scripts by forwarding to the UI tweens, with a null check in
 * front because the forwarded call takes a reference.
 */
#include "anim/tween_extensions.h"

#include "platform/reflect/type_builder.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/ui_tweens.h"

platform::Tween TweenExtensions::DOFade(platform::CanvasGroup* target, float endValue, float duration) {
    if (!target) return {};
    return platform::UITweens::DOFade(*target, endValue, duration);
}

void RegisterTweenExtensionsTypes() {
    platform::Register<TweenExtensions>("TweenExtensions")
        .Doc("Tween extension operations.")
        .StaticMethod("DOFade", &TweenExtensions::DOFade, {"target", "endValue", "duration"});
}
