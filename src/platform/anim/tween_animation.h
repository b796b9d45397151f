#pragma once
// An authored tween on a scene object: what it animates (type), on which component (target, the own
// object's transform / canvas group / graphic when unset), to which value, over how long, after which
// delay, with which ease and loops, under an identifier, playing by itself or not. The tween is made once
// at start (auto-kill off keeps it for replays); play, restart, rewind, complete and kill work on one
// animation or on every animation with an identifier.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/math/color.h"
#include "platform/math/vector3.h"
#include "platform/tween/tween.h"

namespace platform {

class TweenAnimation : public Behaviour {
public:
    enum class AnimationType {
        None = 0,
        Move = 1,
        LocalMove = 2,
        Scale = 3,
        Color = 4,
        Fade = 5,
        AnchorPos = 6
    };

    TweenAnimation() = default;
    ~TweenAnimation() override;
    TweenAnimation& operator=(const TweenAnimation& o);

    AnimationType animationType = AnimationType::None;
    Ref<Component> target;
    float duration = 1.0f;
    float delay = 0.0f;
    Ease easeType = Ease::OutQuad;
    int loops = 1;
    LoopType loopType = LoopType::Restart;
    std::string id;
    bool autoPlay = true;
    bool autoKill = true;
    bool isRelative = false;
    Vector3 endValueV3;
    float endValueFloat = 0.0f;
    Color endValueColor = Color::white();

    // The tween, made at start (or on the first control call); invalid for a type with no target.
    Tween& tween();
    // Called at each completion.
    std::vector<std::function<void()>> onComplete;

    void DOPlay();
    void DOPlayForward();
    void DOPlayBackwards();
    void DORestart();
    void DORewind();
    void DOComplete();
    void DOKill();
    // On every animation in the loaded scenes with that identifier; the count touched.
    static int DOPlayById(const std::string& id);
    static int DORestartById(const std::string& id);
    static int DORewindById(const std::string& id);
    static int DOKillById(const std::string& id);

    void Start() override;
    void OnDestroy() override;

private:
    void CreateTween();
    Tween m_Tween;
    bool m_Created = false;
};

}  // namespace platform
