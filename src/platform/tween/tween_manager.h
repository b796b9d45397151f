#pragma once
// The tween scheduler: creates tweens, sequences and delayed calls, advances them once per frame and
// finds them by target. It depends on no frame loop; whoever owns the loop calls Update.
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/tween/tween.h"

namespace platform {

class TweenManager {
public:
    TweenManager() = default;
    // Kills every tween without callbacks; handles still held stay inert.
    ~TweenManager();
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    // The process-wide scheduler. The first tween made on it while a world exists installs its Update in
    // that world's tween phase (scaled and unscaled frame time); when that world goes away, the tweens it
    // ran are dropped without callbacks, since what they drive went with it. Do not also call Update on it.
    static TweenManager& Instance();

    // Drops every tween without running callbacks; held handles stay inert.
    void Clear();

    // Tween from the getter's value (read when the tween starts, after its delay) to endValue.
    // T needs T + T, T - T and T * float.
    template <class T>
    Tween To(std::type_identity_t<std::function<T()>> getter,
             std::type_identity_t<std::function<void(const T&)>> setter, T endValue, float duration) {
        auto core = std::make_shared<detail::ValueTweenCore<T>>(this);
        core->getter = std::move(getter);
        core->setter = std::move(setter);
        core->endValue = endValue;
        return Register(std::move(core), duration);
    }
    // Tween between two given values, calling setter every step.
    template <class T>
    Tween FromTo(T from, T to, float duration, std::type_identity_t<std::function<void(const T&)>> setter) {
        auto core = std::make_shared<detail::ValueTweenCore<T>>(this);
        core->setter = std::move(setter);
        core->startValue = from;
        core->endValue = to;
        core->hasStart = true;
        return Register(std::move(core), duration);
    }
    Tween Float(float from, float to, float duration, std::function<void(float)> onValue);

    Sequence CreateSequence();
    // Calls callback after delay seconds; on unscaled time by default, so a paused game still runs it.
    Tween DelayedCall(float delay, TweenCallback callback, bool ignoreTimeScale = true);

    // Operations on the top-level tweens of a target (or all); each returns how many it touched.
    int Kill(TweenTarget target, bool complete = false);
    int KillAll(bool complete = false);
    int Complete(TweenTarget target);
    int CompleteAll();
    int Pause(TweenTarget target);
    int PauseAll();
    int Play(TweenTarget target);
    int PlayAll();
    int Rewind(TweenTarget target, bool includeDelay = true);
    int RewindAll(bool includeDelay = true);
    int Restart(TweenTarget target, bool includeDelay = true);
    int RestartAll(bool includeDelay = true);
    int PlayBackwards(TweenTarget target);
    int PlayForward(TweenTarget target);

    bool IsTweening(TweenTarget target, bool alsoCheckIfPlaying = false) const;
    std::vector<Tween> TweensOf(TweenTarget target) const;
    int ActiveCount() const;   // top-level tweens not killed
    int PlayingCount() const;  // of those, the ones playing

    // One frame: scaled tweens advance by deltaTime, unscaled ones by unscaledDeltaTime. Tweens made
    // during the step start advancing on the next one.
    void Update(float deltaTime, float unscaledDeltaTime);

    // Ease of new value tweens (out-quad unless changed).
    Ease DefaultEase() const { return m_DefaultEase; }
    void SetDefaultEase(Ease ease) { m_DefaultEase = ease == Ease::Unset ? Ease::OutQuad : ease; }
    // Global multiplier applied to every tween, scaled or not.
    float TimeScale() const { return m_TimeScale; }
    void SetTimeScale(float scale) { m_TimeScale = scale; }

    // Holds off the release of killed tweens while user code (a callback) may still run on them.
    class Scope {
    public:
        explicit Scope(TweenManager* manager);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        TweenManager* m_Manager;
    };

private:
    friend class detail::TweenCore;
    friend class Sequence;
    Tween Register(std::shared_ptr<detail::TweenCore> core, float duration);
    template <class Fn>
    int ForTarget(const TweenTarget* target, Fn&& fn);
    void Flush();
    void EnsureFrameHook();

    std::vector<std::shared_ptr<detail::TweenCore>> m_Tweens;  // top level, in creation order
    Ease m_DefaultEase = Ease::OutQuad;
    float m_TimeScale = 1.0f;
    int m_Depth = 0;
    bool m_Dirty = false;
};

}  // namespace platform
