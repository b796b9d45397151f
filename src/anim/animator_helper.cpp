/*
 * Turns polled animator state into named events for one Lua handler. Start hashes the configured
 * state names and finds the animator; Update then compares layer 0 with the last state seen and
 * watches its normalized time. Clip events arrive through OnAnimationEvent and take the same way
 * out, OnEventTrigger. States whose names are not configured produce no event.
 */
#include "anim/animator_helper.h"

#include "platform/core/scene_object.h"
#include "platform/reflect/type_builder.h"
#include "shell/logger.h"

using namespace platform;

// Copies just the handler and the configured names; the hash map, the animator reference and the
// progress flags are run-time state that Start and Update fill for each instance.
AnimatorHelper& AnimatorHelper::operator=(const AnimatorHelper& o) {
    Behaviour::operator=(o);
    PostEventHandle = o.PostEventHandle;
    m_stateNames = o.m_stateNames;
    return *this;
}

void AnimatorHelper::Start() {
    // emplace keeps the first entry, so a repeated name or a second name with the same hash is
    // dropped.
    for (const auto& n : m_stateNames) m_stateNameHashMap.emplace(AnimatorController::StringToHash(n), n);
    m_animator = sceneObject().GetComponent<Animator>();
}

const std::string* AnimatorHelper::StateName(std::int32_t hash) const {
    auto it = m_stateNameHashMap.find(hash);
    return it == m_stateNameHashMap.end() ? nullptr : &it->second;
}

void AnimatorHelper::Update() {
    Animator* animator = m_animator.Get();
    if (!animator) return;
    m_currentState = animator->GetCurrentAnimatorStateInfo(0);
    // Entry is seen as a change of hash between two updates, so a state that restarts itself gives
    // no second "OnBegin".
    if (m_currentState.shortNameHash != m_lastState.shortNameHash) {
        m_lastState = m_currentState;
        if (const std::string* name = StateName(m_currentState.shortNameHash))
            OnEventTrigger(*name, "OnBegin");
    }
    // Completion must be armed by a time below 0.5 first. With times 0.2, 0.7, 1.02, 1.3 the first
    // arms, the second does nothing, the third reports and disarms, and the fourth stays silent.
    if (!m_isReadyToExit) {
        if (m_currentState.normalizedTime < 0.5f) m_isReadyToExit = true;
        return;
    }
    if (m_currentState.normalizedTime >= 1.0f) {
        m_isReadyToExit = false;
        if (const std::string* name = StateName(m_currentState.shortNameHash))
            OnEventTrigger(*name, "OnCompleted");
    }
}

void AnimatorHelper::OnPostEvent(const std::string& eventName) {
    if (eventName.empty()) return;
    Animator* animator = m_animator.Get();
    if (!animator) return;
    // The event is credited to the state layer 0 is in now, whichever clip raised it.
    if (const std::string* name = StateName(animator->GetCurrentAnimatorStateInfo(0).shortNameHash))
        OnEventTrigger(*name, eventName);
}

void AnimatorHelper::OnAnimationEvent(const std::string& function, const std::string& stringParameter) {
    if (function == "OnPostEvent") OnPostEvent(stringParameter);
}

void AnimatorHelper::OnEventTrigger(const std::string& stateName, const std::string& eventName) {
    if (stateName.empty()) {
        Logger::Warning("AnimatorHelper.OnEventTrigger animation name is invalid. name=" +
                        sceneObject().name());
        return;
    }
    if (eventName.empty()) {
        Logger::Warning("AnimatorHelper.OnEventTrigger event name is invalid. name=" + sceneObject().name() +
                        ", state=" + stateName);
        return;
    }
    if (PostEventHandle)
        PostEventHandle.Call("AnimatorHelper.PostEventHandle ", m_animator.Get(), stateName, eventName);
}

void AnimatorHelper::OnDestroy() {
    // Lets go of the Lua callback when the component goes.
    PostEventHandle = {};
}

void RegisterAnimatorHelperTypes() {
    Register<AnimatorHelper>("AnimatorHelper")
        .Base<Behaviour>()
        .Doc("Relays the animation state machine's states and clip events to Lua.")
        .Field("PostEventHandle", &AnimatorHelper::PostEventHandle)
        .Field("m_stateNames", &AnimatorHelper::m_stateNames)
        .Method("OnPostEvent", &AnimatorHelper::OnPostEvent, {"eventName"});
}
