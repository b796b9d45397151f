#pragma once
// The animation state machine component: runs a controller's states on layer 0, takes transitions on
// parameters and exit time, fires the clips' events at the receivers on its object, and tells state
// listeners when a state is entered and left.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/anim/animator_controller.h"
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

namespace platform {

struct AnimatorStateInfo {
    std::int32_t shortNameHash = 0;
    std::int32_t fullPathHash = 0;
    float normalizedTime = 0.0f;  // keeps counting past 1 on a looping state
    float length = 0.0f;
    bool loop = false;
    bool IsName(const std::string& name) const {
        return AnimatorController::StringToHash(name) == shortNameHash;
    }
};

// Components on the animator's object that clip events reach (by function name).
class IAnimationEventReceiver {
public:
    virtual ~IAnimationEventReceiver() = default;
    virtual void OnAnimationEvent(const std::string& function, const std::string& stringParameter) = 0;
};

class Animator : public Behaviour {
public:
    Animator() = default;
    Animator& operator=(const Animator& o);

    // The state machine it runs: a content asset named in the scene file, or one set from code. Changing
    // it restarts the animator in the new controller's default state (at the next step or play); a
    // controller that is unloaded stops it.
    Ref<AnimatorController> controller;
    float speed = 1.0f;

    // Keeps a controller made in code alive for as long as the animator uses it, and binds it at once.
    void SetController(std::shared_ptr<AnimatorController> controller);

    // Jumps to a state at a normalised time; false for an unknown state.
    bool Play(const std::string& stateName, int layer = -1, float normalizedTime = 0.0f);
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    void SetBool(const std::string& name, bool value);
    bool GetBool(const std::string& name) const;
    void SetFloat(const std::string& name, float value);
    float GetFloat(const std::string& name) const;
    void SetInteger(const std::string& name, int value);
    int GetInteger(const std::string& name) const;

    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;

    // (state name, true on enter / false on exit).
    using StateListener = std::function<void(const std::string&, bool)>;
    void AddStateListener(StateListener l) { m_Listeners.push_back(std::move(l)); }

    // Advances by `delta` seconds (the per-frame update uses the frame time).
    void Step(float delta);
    void Awake() override;
    void Update() override;

private:
    // Follows `controller`: (re)starts on a new one, stops once it is gone. Null while there is none.
    const AnimatorController* Bound();
    // The bound controller while it lives (getters do not rebind).
    const AnimatorController* Live() const { return m_Bound ? m_Controller : nullptr; }
    void Enter(int state, float normalizedTime);
    bool Holds(const AnimatorController::Condition& c) const;
    void FireEvents(const AnimatorController::State& s, float fromSeconds, float toSeconds);

    std::shared_ptr<AnimatorController> m_Owned;
    Ref<AnimatorController> m_Bound;  // what m_Values and m_State belong to
    const AnimatorController* m_Controller = nullptr;
    std::vector<float> m_Values;  // per parameter (bools and triggers as 0/1)
    int m_State = -1;
    float m_Time = 0.0f;  // seconds in the current state
    std::vector<StateListener> m_Listeners;
};

}  // namespace platform
