/*
 * Passes a flag from scripts on to the ButtonClickAudio beside a button. A null button is ignored
 * quietly, while a button without that component is logged as an error with its full path, so that
 * it can be found in the scene.
 */
#include "anim/button_extensions.h"

#include "audio/button_click_audio.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/reflect/type_builder.h"
#include "platform/ui/button.h"

namespace {
// The object's path from its root, names joined by '/'.
std::string PathOf(const platform::Transform& t) {
    // Recurses up to the root, whose name has no leading slash: a Buy button in Panel under Canvas
    // gives "Canvas/Panel/Buy".
    return t.parent() ? PathOf(*t.parent()) + "/" + t.sceneObject().name() : t.sceneObject().name();
}
}  // namespace

void ButtonExtensions::SetAudioState(platform::Button* button, bool flag) {
    if (!button) return;
    auto* audio = button->sceneObject().GetComponent<ButtonClickAudio>();
    if (!audio) {
        platform::Log::Error("没有 ButtonClickAudio 组件：" + PathOf(button->transform()));
        return;
    }
    audio->SetClickFlag(flag);
}

void RegisterButtonExtensionsTypes() {
    platform::Register<ButtonExtensions>("ButtonExtensions")
        .Doc("Button extension operations.")
        .StaticMethod("SetAudioState", &ButtonExtensions::SetAudioState, {"button", "flag"});
}
