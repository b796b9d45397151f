/*
 * Implements a behaviour's enable switch, its exit from the per-frame lists and its routine calls,
 * all working on the current World's state. The m_LifeFlags bits decide whether a change of
 * enabled leads to a callback, and the stored indices tie the behaviour to its list slots.
 */
#include "platform/core/behaviour.h"

#include "platform/core/world_state.h"

namespace platform {

Behaviour::~Behaviour() {
    // Normally already stopped by the destroy path; a behaviour freed some other way must not leave frames.
    if (!m_Routines.empty())
        if (World* w = World::CurrentOrNull()) w->state().routines.StopAllOf(*this);
}

void Behaviour::SetEnabled(bool enabled) {
    if (m_Enabled == enabled) return;
    m_Enabled = enabled;
    World* w = World::CurrentOrNull();
    // Without a world, or once destroyed, only the flag changes and no callback runs.
    if (!w || m_Destroyed) return;
    WorldState& st = w->state();
    if (!enabled) {
        if (m_LifeFlags & kRunning) {
            // Cleared before the callback, so isActiveAndEnabled already reads false inside
            // OnDisable.
            m_LifeFlags &= ~kRunning;
            st.Invoke("OnDisable", this, [this] { OnDisable(); });
        }
    } else if ((m_LifeFlags & kAwoken) && sceneObject().activeInHierarchy()) {
        // Reached only once awake and on an active object; otherwise enabling just records the
        // flag.
        st.AwakeAndEnable(*this);
    }
    st.FlushGraveyardIfIdle();
}

// Reached only by behaviours that do not override the callback: drop them from that dispatch for good.
void Behaviour::Update() {
    if (World* w = World::CurrentOrNull(); w && m_UpdateIndex != kNotListed) {
        // The slot is nulled, not erased, so the indices other behaviours hold stay valid. The
        // guard above keeps a second call from indexing with kNotListed.
        w->state().updates[m_UpdateIndex] = nullptr;
        m_UpdateIndex = kNotListed;
        ++w->state().unlisted;
    }
}
void Behaviour::LateUpdate() {
    if (World* w = World::CurrentOrNull(); w && m_LateUpdateIndex != kNotListed) {
        w->state().lateUpdates[m_LateUpdateIndex] = nullptr;
        m_LateUpdateIndex = kNotListed;
        // The three lists share this count of emptied slots, though each has its own index.
        ++w->state().unlisted;
    }
}
void Behaviour::FixedUpdate() {
    if (World* w = World::CurrentOrNull(); w && m_FixedUpdateIndex != kNotListed) {
        w->state().fixedUpdates[m_FixedUpdateIndex] = nullptr;
        m_FixedUpdateIndex = kNotListed;
        ++w->state().unlisted;
    }
}

RoutineHandle Behaviour::StartRoutine(Routine routine) {
    // Starting needs a current world, unlike the stop methods below, which do nothing without one.
    return World::Current().state().routines.Start(std::move(routine), this);
}

void Behaviour::StopRoutine(RoutineHandle handle) {
    if (World* w = World::CurrentOrNull()) w->state().routines.Stop(handle);
}

void Behaviour::StopAllRoutines() {
    if (World* w = World::CurrentOrNull()) w->state().routines.StopAllOf(*this);
}

}  // namespace platform
