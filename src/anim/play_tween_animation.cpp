/*
 * Plays the tween animations of one group and notices by polling when they have stopped. Play
 * gathers the components into a list and starts those whose id matches; Update checks the list
 * until none of the group is playing, then calls the callback, applies the hiding rule and empties
 * the list. A non-empty list therefore marks a run in progress. With the WhenEnabled trigger, runs
 * also begin from Start and OnEnable.
 */
#include "anim/play_tween_animation.h"

#include "platform/core/scene_object.h"
#include "platform/reflect/type_builder.h"

using namespace platform;

// Copies the configuration only; the list, the started flag and a pending callback remain those of
// this component.
PlayTweenAnimation& PlayTweenAnimation::operator=(const PlayTweenAnimation& o) {
    Behaviour::operator=(o);
    target = o.target;
    includeChildren = o.includeChildren;
    group = o.group;
    trigger = o.trigger;
    playDirection = o.playDirection;
    ifDisableOnPlay = o.ifDisableOnPlay;
    disableWhenFinished = o.disableWhenFinished;
    return *this;
}

void PlayTweenAnimation::DisableTarget() {
    if (SceneObject* t = target.Get()) t->SetActive(false);
}

// The callback leaves the member before it runs, so a stored callback is called at most once and
// the member is already empty when script code takes over.
void PlayTweenAnimation::Finish() {
    LuaDelegateVoid cb = std::move(m_ComplateCallback);
    m_ComplateCallback = {};
    if (cb) cb.Call("PlayTweenAnimation complete callback ");
}

void PlayTweenAnimation::Play(bool forward, LuaDelegateVoid complateCallback) {
    SceneObject* go = target.Get() ? target.Get() : &sceneObject();
    m_ComplateCallback = std::move(complateCallback);
    if (!go->activeInHierarchy()) {
        // Only EnableThenPlay wakes an inactive object; with the other values the call ends here.
        if (ifDisableOnPlay != EnableCondition::EnableThenPlay) return;
        go->SetActive(true);
    }
    m_Animations.clear();
    std::vector<TweenAnimation*> found = includeChildren ? go->GetComponentsInChildren<TweenAnimation>(true)
                                                         : go->GetComponents<TweenAnimation>();
    for (TweenAnimation* a : found) m_Animations.emplace_back(a);
    // With nothing to play, the run is over at once: either hiding condition applies, whatever the
    // direction, and the callback comes after the hiding.
    if (m_Animations.empty()) {
        if (disableWhenFinished != DisableCondition::DoNotDisable) DisableTarget();
        Finish();
        return;
    }
    // Reverse turns the request round: Play(true) restarts the tweens under Forward or Toggle, but
    // plays them backwards under Reverse.
    const bool restart = forward != (playDirection == Direction::Reverse);
    for (auto& ref : m_Animations) {
        TweenAnimation* a = ref.Get();
        if (!a || a->id != group) continue;
        // The tweens must outlive their own completion: Update still reads their direction
        // afterwards, and Stop rewinds them.
        a->autoKill = false;
        a->autoPlay = false;
        a->tween().SetAutoKill(false);
        go->SetActive(true);
        // Completing first puts the tween at its end, which is where a backward run has to begin.
        a->DOComplete();
        if (restart)
            a->DORestart();
        else
            a->DOPlayBackwards();
    }
}

void PlayTweenAnimation::Update() {
    if (m_Animations.empty()) return;
    for (auto& ref : m_Animations) {
        TweenAnimation* a = ref.Get();
        // Destroyed, disabled or foreign-group animations do not hold up the end, so a run in
        // which no id matches finishes at the next Update.
        if (a && a->isActiveAndEnabled() && a->id == group && a->tween().IsPlaying()) return;
    }
    Finish();
    if (disableWhenFinished != DisableCondition::DoNotDisable) {
        for (auto& ref : m_Animations) {
            TweenAnimation* a = ref.Get();
            // The first animation of the group that still has a tween decides the direction for
            // the whole run. One that ended forwards hides the target under DisableAfterForward
            // and leaves it alone under DisableAfterReverse.
            if (!a || a->id != group || !a->tween()) continue;
            bool backwards = a->tween().IsBackwards();
            if ((!backwards && disableWhenFinished == DisableCondition::DisableAfterForward) ||
                (backwards && disableWhenFinished == DisableCondition::DisableAfterReverse))
                DisableTarget();
            break;
        }
    }
    m_Animations.clear();
}

void PlayTweenAnimation::Start() {
    m_IsStarted = true;
    if (trigger == Trigger::WhenEnabled) Play(playDirection != Direction::Reverse);
}

void PlayTweenAnimation::OnEnable() {
    // The flag is false until Start has run, so the first enabling leaves playing to Start and
    // only later ones play from here.
    if (m_IsStarted && trigger == Trigger::WhenEnabled) Play(playDirection != Direction::Reverse);
}

// The callback is dropped uncalled. The list is kept, so waiting() stays true until an Update
// finds nothing playing.
void PlayTweenAnimation::Stop() {
    for (auto& ref : m_Animations)
        if (TweenAnimation* a = ref.Get()) {
            a->DOComplete();
            a->DORewind();
        }
    m_ComplateCallback = {};
}

void RegisterPlayTweenAnimationTypes() {
    Register<PlayTweenAnimation>("PlayTweenAnimation")
        .Base<Behaviour>()
        .Doc("Plays the tween animations of a group forwards or backwards, with a completion callback.")
        .Enum<PlayTweenAnimation::Trigger>("Trigger", {{"Manual", 0}, {"WhenEnabled", 1}})
        .Enum<PlayTweenAnimation::Direction>("Direction", {{"Reverse", -1}, {"Toggle", 0}, {"Forward", 1}})
        .Enum<PlayTweenAnimation::EnableCondition>(
            "EnableCondition", {{"DoNothing", 0}, {"EnableThenPlay", 1}, {"IgnoreDisabledState", 2}})
        .Enum<PlayTweenAnimation::DisableCondition>(
            "DisableCondition",
            {{"DisableAfterReverse", -1}, {"DoNotDisable", 0}, {"DisableAfterForward", 1}})
        .Field("target", &PlayTweenAnimation::target)
        .Field("includeChildren", &PlayTweenAnimation::includeChildren)
        .Field("group", &PlayTweenAnimation::group)
        .Field("trigger", &PlayTweenAnimation::trigger)
        .Field("playDirection", &PlayTweenAnimation::playDirection)
        .Field("ifDisableOnPlay", &PlayTweenAnimation::ifDisableOnPlay)
        .Field("disableWhenFinished", &PlayTweenAnimation::disableWhenFinished)
        .Method("Play", &PlayTweenAnimation::Play, {{"forward", true}, {"complateCallback", Value()}})
        .Method("Stop", &PlayTweenAnimation::Stop);
}
