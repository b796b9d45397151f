/*
 * Two helpers for scripts: one creates an object from a template with a reset transform, the other
 * plays a skeleton animation once and reports back to Lua. PlaySpine logs a warning when it cannot
 * play.
 */
#include "anim/framework_tools.h"

#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/reflect/type_builder.h"
#include "platform/skeleton/animation_state.h"
#include "platform/skeleton/animation_state_component.h"
#include "shell/logger.h"

using namespace platform;

SceneObject* FrameworkTools::CreateObject(SceneObject* templ, Transform* parent) {
    if (!templ) return nullptr;
    SceneObject* o = Object::Instantiate(*templ, parent);
    Transform& t = o->transform();
    t.SetPosition(Vector3::zero());
    // The local position is set last, so it is the one that stands: the object sits at its
    // parent's origin.
    t.SetLocalPosition(Vector3::zero());
    t.SetLocalScale(Vector3::one());
    t.SetRotation(Quaternion::identity());
    return o;
}

void FrameworkTools::PlaySpine(Component* asc, const std::string& animatioName,
                               LuaDelegateSpinePlayComplated complated) {
    // A dynamic_cast of null yields null, so a missing component and one of the wrong type reach
    // the same warning.
    auto* sk = dynamic_cast<IAnimationStateComponent*>(asc);
    AnimationState* state = sk ? sk->animationState() : nullptr;
    if (!state) {
        Logger::Warning("FrameworkTools.PlaySpine: no animation state");
        return;
    }
    // Clears the tracks before the name is looked up, so an unknown animation still stops what was
    // playing.
    state->ClearTracks();
    TrackEntry* entry = state->SetAnimation(0, animatioName, false);
    if (!entry) {
        Logger::Warning("FrameworkTools.PlaySpine: no animation " + animatioName);
        return;
    }
    entry->reverse = false;
    entry->timeScale = 1.0f;
    if (!complated) return;
    auto call = [cb = std::move(complated)](TrackEntry& e) {
        cb.Call("FrameworkTools.PlaySpine callback ", e.animation().name);
    };
    // Both events get the same call, so an entry that completes and later ends reports twice.
    entry->OnEnd(call);
    entry->OnComplete(call);
}

void RegisterFrameworkToolsTypes() {
    Register<FrameworkTools>("FrameworkTools")
        .Doc("Object creation from a template and one-pass skeleton animations.")
        .StaticMethod("CreateObject", &FrameworkTools::CreateObject, {"template", "parent"})
        .StaticMethod("PlaySpine", &FrameworkTools::PlaySpine, {"asc", "animatioName", "complated"});
}
