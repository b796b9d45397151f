// One layer, instant transitions: a transition fires at the first frame its conditions hold (and, with exit
// time, once the normalised time reached it), consumes the triggers it tested and enters its state at 0.
// Clip events fire once per pass of the clip they belong to, also across a long frame.
#include "platform/anim/animator.h"

#include <cmath>

#include "platform/core/scene_object.h"
#include "platform/core/time.h"
#include "platform/reflect/type_builder.h"

namespace platform {

// Copies the settings but not the run: the bound controller, parameter values, current state and
// listeners stay as they were. If the copied controller differs from the bound one, the next
// Bound() restarts in its default state. Both animators then share ownership of a controller made
// in code.
Animator& Animator::operator=(const Animator& o) {
    Behaviour::operator=(o);
    speed = o.speed;
    controller = o.controller;
    m_Owned = o.m_Owned;
    return *this;
}

// The shared pointer goes into m_Owned first, because `controller` is only a reference and does
// not keep its target alive. The old controller may be freed by that assignment, so the rebinding
// must not read it.
void Animator::SetController(std::shared_ptr<AnimatorController> c) {
    m_Owned = std::move(c);
    controller = m_Owned.get();
    Bound();
}

const AnimatorController* Animator::Bound() {
    if (controller.SameAs(m_Bound)) {
        // The reference is unchanged but its target may be gone. m_Controller is a raw pointer
        // that would not notice, so it is cleared together with the state and values that index
        // into it.
        if (m_Controller && !m_Bound) m_Controller = nullptr, m_State = -1, m_Values.clear();
        return m_Controller;
    }
    m_Bound = controller;
    m_Controller = m_Bound.Get();
    m_Values.clear();
    // Must come before Enter(): with -1 it skips the exit listeners, which would otherwise look up
    // the old state index in the new controller.
    m_State = -1;
    if (!m_Controller) return nullptr;
    for (const auto& p : m_Controller->parameters)
        m_Values.push_back(p.type == AnimatorController::ParameterType::Float ? p.defaultFloat
                           : p.type == AnimatorController::ParameterType::Int
                               ? static_cast<float>(p.defaultInt)
                           : p.type == AnimatorController::ParameterType::Bool ? (p.defaultBool ? 1.0f : 0.0f)
                                                                               : 0.0f);
    // Enter() indexes `states` unchecked, so the controller needs a state at defaultState. Parse
    // ensures this; a controller built in code has to provide it.
    Enter(m_Controller->defaultState, 0.0f);
    return m_Controller;
}

void Animator::Awake() {
    Bound();
}

// Listeners hear the exit while m_State is still the old state, and the entry once state and time
// are set. Entering the current state again reports both. Each loop runs over a copy of the list,
// so a listener may add another without breaking the iteration.
void Animator::Enter(int state, float normalizedTime) {
    if (m_State >= 0)
        for (auto listeners = m_Listeners; auto& l : listeners) l(m_Controller->states[m_State].name, false);
    m_State = state;
    // m_Time is in seconds: entering a 2 s state at 0.5 starts it at 1 s.
    m_Time = normalizedTime * m_Controller->states[state].length;
    for (auto listeners = m_Listeners; auto& l : listeners) l(m_Controller->states[state].name, true);
}

// The layer argument is ignored. Binding comes first, so a controller assigned just before the
// call is used; its default state is then entered, and reported to listeners, before the requested
// one.
bool Animator::Play(const std::string& stateName, int, float normalizedTime) {
    if (!Bound()) return false;
    int s = m_Controller->FindState(stateName);
    if (s < 0) return false;
    Enter(s, normalizedTime);
    return true;
}

// Setters bind first, so a value set right after a controller change lands in the new parameters.
// Getters are const and use Live(), so they read 0 or false until something has bound. Unknown
// names are ignored, and the parameter's declared type is not checked.
#define GS_ANIMATOR_PARAM(Set, Get, T, toFloat, fromFloat)        \
    void Animator::Set(const std::string& name, T value) {        \
        int i = Bound() ? m_Controller->FindParameter(name) : -1; \
        if (i >= 0) m_Values[i] = toFloat;                        \
    }                                                             \
    T Animator::Get(const std::string& name) const {              \
        int i = Live() ? m_Controller->FindParameter(name) : -1;  \
        float v = i >= 0 ? m_Values[i] : 0.0f;                    \
        return fromFloat;                                         \
    }
// All types share one float array. Whole numbers are exact up to 16777216, and GetInteger drops
// the fraction, so a stored 2.7 reads as 2.
GS_ANIMATOR_PARAM(SetBool, GetBool, bool, value ? 1.0f : 0.0f, v != 0.0f)
GS_ANIMATOR_PARAM(SetFloat, GetFloat, float, value, v)
GS_ANIMATOR_PARAM(SetInteger, GetInteger, int, static_cast<float>(value), static_cast<int>(v))
#undef GS_ANIMATOR_PARAM

void Animator::SetTrigger(const std::string& name) {
    // A trigger is stored like a bool; the difference lies in Step(), which clears it when a
    // transition that tests it is taken. Until then it stays set across frames.
    SetBool(name, true);
}
void Animator::ResetTrigger(const std::string& name) {
    SetBool(name, false);
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int) const {
    AnimatorStateInfo info;
    if (!Live() || m_State < 0) return info;
    const auto& s = m_Controller->states[m_State];
    info.shortNameHash = info.fullPathHash = s.hash;
    info.length = s.length;
    info.loop = s.loop;
    // 5 s into a 2 s clip gives 2.5 when it loops and 1 when it does not.
    info.normalizedTime = s.loop ? m_Time / s.length : std::min(m_Time / s.length, 1.0f);
    return info;
}

// The parameter index is used unchecked, so m_Values must keep the order of the controller's
// parameters.
bool Animator::Holds(const AnimatorController::Condition& c) const {
    float v = m_Values[c.parameter];
    using M = AnimatorController::Mode;
    switch (c.mode) {
        case M::If:
            return v != 0.0f;
        case M::IfNot:
            return v == 0.0f;
        case M::Greater:
            return v > c.threshold;
        case M::Less:
            return v < c.threshold;
        case M::Equals:
            return v == c.threshold;
        case M::NotEqual:
            return v != c.threshold;
    }
    return false;
}

// The window includes `from` and excludes `to`. Each step starts where the last one ended, so an
// event exactly on the border goes to the later step alone. Time that stands still or runs
// backwards fires nothing.
void Animator::FireEvents(const AnimatorController::State& s, float from, float to) {
    if (s.events.empty() || to <= from) return;
    std::vector<IAnimationEventReceiver*> receivers;
    for (int i = 0; i < sceneObject().componentCount(); ++i)
        if (auto* r = dynamic_cast<IAnimationEventReceiver*>(sceneObject().GetComponentAt(i)))
            receivers.push_back(r);
    auto fire = [&](const AnimatorController::ClipEvent& e) {
        for (auto* r : receivers) r->OnAnimationEvent(e.function, e.stringParameter);
    };
    if (!s.loop) {
        for (const auto& e : s.events)
            if (e.time >= from && e.time < to && e.time <= s.length) fire(e);
        return;
    }
    // Starts at the pass containing `from` and visits each one begun before `to`. With a 1 s clip,
    // an event at 0.2 and a window from 0.9 to 2.3, the candidates are 0.2, 1.2 and 2.2, and the
    // last two fire.
    for (float pass = std::floor(from / s.length); pass * s.length < to; pass += 1.0f) {
        float start = pass * s.length;
        for (const auto& e : s.events) {
            float t = start + e.time;
            if (t >= from && t < to) fire(e);
        }
    }
}

// Events fire before transitions are tested, so those reached in a state's last frame are not lost
// when it is left.
void Animator::Step(float delta) {
    if (!Bound() || m_State < 0) return;
    const auto& s = m_Controller->states[m_State];
    float before = m_Time;
    m_Time += delta * speed * s.speed;
    FireEvents(s, before, m_Time);
    // Not clamped, even for a clip that does not loop, so an exit time of 2 waits for twice the
    // length.
    float normalized = m_Time / s.length;
    for (const auto& t : m_Controller->transitions) {
        if (t.from >= 0 && t.from != m_State) continue;
        // Without this, an any-state transition whose conditions keep holding would restart its
        // own target every frame. A transition that names its source may still lead back to it.
        if (t.from < 0 && t.to == m_State) continue;
        if (t.hasExitTime && normalized < t.exitTime) continue;
        if (!t.hasExitTime && t.conditions.empty()) continue;
        bool ok = true;
        for (const auto& c : t.conditions) ok = ok && Holds(c);
        if (!ok) continue;
        // Triggers are cleared only once every condition holds, so a transition that fails leaves
        // them for the next one in the list. Clearing before Enter() lets a listener set the
        // trigger again and have it kept.
        for (const auto& c : t.conditions)
            if (m_Controller->parameters[c.parameter].type == AnimatorController::ParameterType::Trigger)
                m_Values[c.parameter] = 0.0f;
        // Time beyond the exit point is dropped, and at most one transition is taken per step.
        Enter(t.to, 0.0f);
        break;
    }
}

void Animator::Update() {
    Step(Time::deltaTime());
}

void RegisterAnimatorTypes() {
    Register<AnimatorStateInfo>("AnimatorStateInfo")
        .Field("shortNameHash", &AnimatorStateInfo::shortNameHash)
        .Field("fullPathHash", &AnimatorStateInfo::fullPathHash)
        .Field("normalizedTime", &AnimatorStateInfo::normalizedTime)
        .Field("length", &AnimatorStateInfo::length)
        .Field("loop", &AnimatorStateInfo::loop)
        .Method("IsName", &AnimatorStateInfo::IsName, {"name"});
    // A member function pointer carries no default arguments, so those of Play are repeated here
    // and must match the header.
    Register<Animator>("Animator")
        .Base<Behaviour>()
        .Doc("Runs an animation state machine on layer 0.")
        .Field("controller", &Animator::controller)
        .Field("speed", &Animator::speed)
        .Method("Play", &Animator::Play, {"stateName", {"layer", -1}, {"normalizedTime", 0.0f}})
        .Method("SetTrigger", &Animator::SetTrigger, {"name"})
        .Method("ResetTrigger", &Animator::ResetTrigger, {"name"})
        .Method("SetBool", &Animator::SetBool, {"name", "value"})
        .Method("GetBool", &Animator::GetBool, {"name"})
        .Method("SetFloat", &Animator::SetFloat, {"name", "value"})
        .Method("GetFloat", &Animator::GetFloat, {"name"})
        .Method("SetInteger", &Animator::SetInteger, {"name", "value"})
        .Method("GetInteger", &Animator::GetInteger, {"name"})
        .Method("GetCurrentAnimatorStateInfo", &Animator::GetCurrentAnimatorStateInfo, {"layerIndex"});
}

}  // namespace platform
