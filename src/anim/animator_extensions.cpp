/*
 * Hands a Lua callback over to the AnimatorHelper beside an animator, which then calls it for
 * state and clip events. The helper must already be on the object, since none is added here.
 */
#include "anim/animator_extensions.h"

#include "anim/animator_helper.h"
#include "platform/reflect/type_builder.h"
#include "shell/logger.h"

void AnimatorExtensions::SetPostEvent(platform::Animator* self, LuaAnimatorPostEvent handle) {
    if (!self) return;
    const std::string& name = self->sceneObject().name();
    // An empty handle is refused and an earlier handler stays, so this call cannot clear one.
    if (!handle) {
        Logger::Warning("Animator.SetPostEvent Callback handle is null! name=" + name);
        return;
    }
    auto* helper = self->sceneObject().GetComponent<AnimatorHelper>();
    if (!helper) {
        Logger::Warning("Animator.SetPostEvent not found AnimatorHelper Component, name=" + name);
        return;
    }
    helper->PostEventHandle = std::move(handle);
}

void RegisterAnimatorExtensionsTypes() {
    platform::Register<AnimatorExtensions>("AnimatorExtensions")
        .Doc("Extension operations on the animation state machine.")
        .StaticMethod("SetPostEvent", &AnimatorExtensions::SetPostEvent, {"self", "handle"});
}
