/*
 * Runs one configured animation for a single pass and ties the object's active state to that pass.
 * Playing clears the tracks, activates the object and starts the animation; the entry's callbacks
 * later lower the playing flag, clear the tracks and settle the activity again. The flag and
 * stopDisable together decide whether the object is active.
 */
#include "anim/play_spine_animation.h"

#include "platform/core/scene_object.h"
#include "platform/reflect/type_builder.h"
#include "platform/skeleton/animation_state.h"
#include "platform/skeleton/skeleton_graphic.h"
#include "platform/skeleton/skeleton_renderer.h"

using namespace platform;

namespace {
// The UI skeleton wins when an object carries both kinds; the result is null when it has neither.
Component* FindStateComponent(SceneObject& o) {
    if (auto* g = o.GetComponent<SkeletonGraphic>()) return g;
    return o.GetComponent<SkeletonRenderer>();
}
}  // namespace

// Only the configuration is copied. The found component and the playing flag belong to this
// object's own skeleton and stay as they are.
PlaySpineAnimation& PlaySpineAnimation::operator=(const PlaySpineAnimation& o) {
    Behaviour::operator=(o);
    stopDisable = o.stopDisable;
    animationName = o.animationName;
    return *this;
}

void PlaySpineAnimation::ApplyActivity() {
    sceneObject().SetActive(_isPlaying || !stopDisable);
}

void PlaySpineAnimation::Awake() {
    _target = FindStateComponent(sceneObject());
    ApplyActivity();
}

void PlaySpineAnimation::Play() {
    if (!_target) _target = FindStateComponent(sceneObject());
    auto* sk = dynamic_cast<IAnimationStateComponent*>(_target.Get());
    AnimationState* state = sk ? sk->animationState() : nullptr;
    if (!state) return;
    // Cleared before the flag is raised for the new pass, so a callback of the previous entry that
    // fires here cannot end the new one.
    state->ClearTracks();
    sceneObject().SetActive(true);
    if (!animationName.empty()) {
        if (TrackEntry* entry = state->SetAnimation(0, animationName, false)) {
            _isPlaying = true;
            // The callback reaches its owner through a Ref and gives up on null, so it does not
            // rely on the component still existing.
            Ref<PlaySpineAnimation> self(this);
            auto done = [self](TrackEntry&) {
                PlaySpineAnimation* p = self.Get();
                // The same callback serves completion and end. Whichever comes first lowers the
                // flag, before ClearTracks can raise the other, and the second call returns here.
                if (!p || !p->_isPlaying) return;
                p->_isPlaying = false;
                auto* s = dynamic_cast<IAnimationStateComponent*>(p->_target.Get());
                if (s && s->animationState()) s->animationState()->ClearTracks();
                p->ApplyActivity();
            };
            entry->OnEnd(done);
            entry->OnComplete(done);
        }
    }
    // Also reached when the name is empty or no entry was made.
    ApplyActivity();
}

void PlaySpineAnimation::Play(const std::string&, bool, float, LuaDelegateVoid) {}
void PlaySpineAnimation::Play(Object*, const std::string&, bool, float, LuaDelegateVoid) {}

void RegisterPlaySpineAnimationTypes() {
    Register<PlaySpineAnimation>("PlaySpineAnimation")
        .Base<Behaviour>()
        .Doc("Plays one animation once and hides its object afterwards.")
        .Field("stopDisable", &PlaySpineAnimation::stopDisable)
        .Field("animationName", &PlaySpineAnimation::animationName)
        .Method("Play", Overload<void()>(&PlaySpineAnimation::Play))
        .Method("Play",
                Overload<void(const std::string&, bool, float, LuaDelegateVoid)>(&PlaySpineAnimation::Play),
                {"name", "isLoop", "scale", "callback"})
        .Method("Play",
                Overload<void(Object*, const std::string&, bool, float, LuaDelegateVoid)>(
                    &PlaySpineAnimation::Play),
                {"data", "name", "isLoop", "scale", "callback"});
}
