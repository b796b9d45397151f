#pragma once
// A component with `enabled` and the lifecycle callbacks the frame loop delivers.
//
// Order: Awake when the component first becomes part of an active object in a live scene (at once when added
// to one), OnEnable right after it and on every re-enable, Start before its first Update, then every frame
// FixedUpdate (per fixed step), Update, LateUpdate; OnDisable when it or its object stops being active;
// OnDestroy when it goes away, if it was ever awake.
#include <cstdint>
#include <vector>

#include "platform/core/collision.h"
#include "platform/core/component.h"
#include "platform/core/routine.h"
#include "platform/core/transform.h"

namespace platform {

class Behaviour : public Component {
public:
    Behaviour() = default;
    ~Behaviour() override;
    // Copies `enabled` only: lifecycle state and routines are never copied.
    Behaviour& operator=(const Behaviour& o) {
        m_Enabled = o.m_Enabled;
        return *this;
    }

    bool enabled() const { return m_Enabled; }
    void SetEnabled(bool enabled);
    // Awake ran, the component is enabled and its object is active in the hierarchy.
    bool isActiveAndEnabled() const { return (m_LifeFlags & kRunning) != 0; }

    // Lifecycle. Behaviours that do not override Update, LateUpdate or FixedUpdate are dropped from that
    // dispatch after the first call (overrides must not call these base versions).
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update();
    virtual void LateUpdate();
    virtual void FixedUpdate();
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    virtual void OnApplicationFocus(bool /*hasFocus*/) {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}

    virtual void OnCollisionEnter(const Collision& /*collision*/) {}
    virtual void OnCollisionStay(const Collision& /*collision*/) {}
    virtual void OnCollisionExit(const Collision& /*collision*/) {}
    virtual void OnCollisionEnter2D(const Collision2D& /*collision*/) {}
    virtual void OnCollisionStay2D(const Collision2D& /*collision*/) {}
    virtual void OnCollisionExit2D(const Collision2D& /*collision*/) {}
    virtual void OnTriggerEnter(const ColliderInfo& /*other*/) {}
    virtual void OnTriggerStay(const ColliderInfo& /*other*/) {}
    virtual void OnTriggerExit(const ColliderInfo& /*other*/) {}
    virtual void OnTriggerEnter2D(const ColliderInfo& /*other*/) {}
    virtual void OnTriggerStay2D(const ColliderInfo& /*other*/) {}
    virtual void OnTriggerExit2D(const ColliderInfo& /*other*/) {}

    // Runs the routine at once up to its first suspension. The routine ends with this behaviour's destruction
    // or its object's deactivation (not with `enabled` turning false). Starting on an inactive object logs an
    // error and frees the routine.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

private:
    friend class World;
    friend class RoutineScheduler;
    friend struct WorldState;

    static constexpr std::uint8_t kAwoken = 1;
    static constexpr std::uint8_t kRunning = 2;  // between OnEnable and OnDisable
    static constexpr std::uint8_t kStarted = 4;
    static constexpr std::uint8_t kStartQueued = 8;
    static constexpr std::uint8_t kTicking = kRunning | kStarted;
    bool Ticks() const { return (m_LifeFlags & kTicking) == kTicking; }

    static constexpr std::uint32_t kNotListed = 0xffffffffu;
    bool m_Enabled = true;
    std::uint32_t m_UpdateIndex = kNotListed;
    std::uint32_t m_LateUpdateIndex = kNotListed;
    std::uint32_t m_FixedUpdateIndex = kNotListed;
    std::uint32_t m_AllIndex = kNotListed;
    std::vector<std::uint32_t> m_Routines;  // scheduler slots of the top-level routines this behaviour owns
};

}  // namespace platform
