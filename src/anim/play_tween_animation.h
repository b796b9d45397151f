#pragma once
// Plays the authored tween animations of one group (their identifier) on an object, forwards or
// backwards, and calls back once none of them is playing any more; optionally hides the object at the end.
#include <string>
#include <vector>

#include "lua/lua_delegates.h"
#include "platform/anim/tween_animation.h"
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

class PlayTweenAnimation : public platform::Behaviour {
public:
    enum class Trigger { Manual = 0, WhenEnabled = 1 };
    enum class Direction { Reverse = -1, Toggle = 0, Forward = 1 };
    enum class EnableCondition { DoNothing = 0, EnableThenPlay = 1, IgnoreDisabledState = 2 };
    enum class DisableCondition { DisableAfterReverse = -1, DoNotDisable = 0, DisableAfterForward = 1 };

    PlayTweenAnimation() = default;
    PlayTweenAnimation& operator=(const PlayTweenAnimation& o);

    platform::Ref<platform::SceneObject> target;
    bool includeChildren = false;
    std::string group;
    Trigger trigger = Trigger::Manual;
    Direction playDirection = Direction::Forward;
    EnableCondition ifDisableOnPlay = EnableCondition::DoNothing;
    DisableCondition disableWhenFinished = DisableCondition::DoNotDisable;

    void Play(bool forward = true, LuaDelegateVoid complateCallback = {});
    void Stop();
    bool waiting() const { return !m_Animations.empty(); }

    void Start() override;
    void OnEnable() override;
    void Update() override;

private:
    void Finish();
    void DisableTarget();
    std::vector<platform::Ref<platform::TweenAnimation>> m_Animations;
    bool m_IsStarted = false;
    LuaDelegateVoid m_ComplateCallback;
};
