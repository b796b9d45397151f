#pragma once
// Relays the animation state machine's layer-0 states to Lua: (animator, state, "OnBegin") when a known
// state is entered, (animator, state, "OnCompleted") once per entry when it has played through, and
// (animator, state, event) for the clips' "OnPostEvent" events.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "lua/lua_delegates.h"
#include "platform/anim/animator.h"
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

class AnimatorHelper : public platform::Behaviour, public platform::IAnimationEventReceiver {
public:
    AnimatorHelper() = default;
    AnimatorHelper& operator=(const AnimatorHelper& o);

    LuaAnimatorPostEvent PostEventHandle;
    std::vector<std::string> m_stateNames;

    void OnPostEvent(const std::string& eventName);
    void OnAnimationEvent(const std::string& function, const std::string& stringParameter) override;

    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void OnEventTrigger(const std::string& stateName, const std::string& eventName);
    const std::string* StateName(std::int32_t hash) const;

    std::map<std::int32_t, std::string> m_stateNameHashMap;
    platform::Ref<platform::Animator> m_animator;
    bool m_isReadyToExit = false;
    platform::AnimatorStateInfo m_currentState;
    platform::AnimatorStateInfo m_lastState;
};
