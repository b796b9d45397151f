#pragma once
// Tween handles. A handle shares ownership of its tween with the scheduler: it stays valid after the
// tween was killed, and every operation on a killed tween is a no-op, so a held handle never dangles.
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/tween/easing.h"
#include "platform/tween/tween_target.h"

namespace platform {

class TweenManager;

enum class LoopType : std::int32_t { Restart = 0, Yoyo = 1, Incremental = 2 };

using TweenCallback = std::function<void()>;

namespace detail {

class SequenceCore;

// Shared state of one tween: settings, play position and callbacks. Positions are kept in double so
// that thousands of frame steps add up without drift.
class TweenCore {
public:
    explicit TweenCore(TweenManager* manager) : manager(manager) {}
    virtual ~TweenCore() = default;
    TweenCore(const TweenCore&) = delete;
    TweenCore& operator=(const TweenCore&) = delete;

    // Settings.
    TweenManager* manager;
    SequenceCore* parent = nullptr;  // set while nested in a sequence
    double delay = 0.0;
    double duration = 0.0;  // one cycle
    int loops = 1;          // -1: infinite
    LoopType loopType = LoopType::Restart;
    Ease ease = Ease::Linear;
    bool ignoreTimeScale = false;
    bool autoKill = true;
    float timeScale = 1.0f;
    TweenTarget target;
    std::function<bool()> alive;  // false once what the tween drives is gone
    TweenCallback onStart, onUpdate, onStepComplete, onComplete, onRewind, onKill;

    // State.
    double delayElapsed = 0.0;
    double position = 0.0;  // 0 .. FullDuration(), delay excluded
    int cycle = 0;
    bool rendered = false;  // drawn since creation or the last rewind (callbacks at 0 fire once)
    bool started = false;   // start values taken
    bool playing = true;
    bool backwards = false;
    bool complete = false;
    bool killed = false;
    unsigned generation = 0;  // bumped by rewind / restart / kill, so callbacks can tell they were overtaken

    bool Infinite() const { return loops < 0; }
    double FullDuration() const;
    int CompletedLoops() const { return complete ? loops : cycle; }
    bool Nested() const { return parent != nullptr; }
    bool Usable() const { return manager != nullptr && !killed; }
    // Kills the tween (no callbacks but OnKill) when its alive check fails; true if it did.
    bool DiedWithTarget();
    TweenCore& Root();

    // Advances a top-level tween by one frame step (already scaled).
    void Step(double dt);
    // Moves to a play position, firing callbacks unless silent; returns true when the end was reached.
    bool MoveTo(double target, bool silent);
    // Nested form used by sequences: also completes and fires the tween's own callbacks.
    void MoveNested(double target, bool silent);
    void DoComplete();
    void DoRewind(bool includeDelay);
    void DoRestart(bool includeDelay);
    void DoPlay();
    void DoPlayForward();
    void DoPlayBackwards();
    void DoKill(bool completeFirst);
    void FireComplete(bool silent);

    virtual bool IsSequence() const { return false; }
    virtual void Startup() {}
    // Draws one cycle: from/to are cycle-local times after yoyo mirroring; from < 0 means a fresh start.
    // A jump moves without firing anything (sequence rewinds and loop restarts).
    virtual void Render(double from, double to, bool jump) = 0;
    virtual void MarkFresh() { rendered = false; }
    // Drops user functions, breaking any cycle of a callback that holds its own handle.
    virtual void ReleaseFunctions();

protected:
    void Invoke(const TweenCallback& callback) const;
    void EnsureStarted(bool silent);
    void RenderCycle(double fromU, double toU, bool jump);
    bool Forward(double target, bool silent);
    void Backward(double target, bool silent);
};

// A tween that draws one value per frame from an eased fraction.
class TweenerCore : public TweenCore {
public:
    using TweenCore::TweenCore;
    void Render(double from, double to, bool jump) override;
    // eased: eased fraction of the cycle; cycles: finished cycles for incremental loops.
    virtual void Apply(float eased, int cycles) = 0;
};

template <class T>
T TweenLerp(const T& a, const T& b, float t) {
    return a + (b - a) * t;
}

template <class T>
class ValueTweenCore final : public TweenerCore {
public:
    using TweenerCore::TweenerCore;
    std::function<T()> getter;
    std::function<void(const T&)> setter;
    T startValue{};
    T endValue{};
    bool hasStart = false;

    void Startup() override {
        if (!hasStart && getter) startValue = getter();
        hasStart = true;
    }
    void Apply(float eased, int cycles) override {
        const float k = loopType == LoopType::Incremental ? eased + static_cast<float>(cycles) : eased;
        if (setter) setter(TweenLerp(startValue, endValue, k));
    }
    void ReleaseFunctions() override {
        getter = nullptr;
        setter = nullptr;
        TweenerCore::ReleaseFunctions();
    }
};

class SequenceCore final : public TweenCore {
public:
    using TweenCore::TweenCore;
    // Children may outlive the sequence through handles; they must not point back at it then.
    ~SequenceCore() override;
    struct Item {
        double start = 0.0;
        std::shared_ptr<TweenCore> tween;  // null for a callback
        TweenCallback callback;
    };
    std::vector<Item> items;
    double lastTweenStart = 0.0;

    bool IsSequence() const override { return true; }
    void Startup() override;
    void Render(double from, double to, bool jump) override;
    void MarkFresh() override;
    void ReleaseFunctions() override;
    void KillChildren();
    bool Locked() const { return started || rendered || killed; }
    void Grow(double end) {
        if (end > duration) duration = end;
    }

private:
    double EaseTime(double t) const;
};

}  // namespace detail

class Tween {
public:
    Tween() = default;
    explicit Tween(std::shared_ptr<detail::TweenCore> core) : m_Core(std::move(core)) {}

    // The handle refers to a tween (killed or not).
    bool IsValid() const { return m_Core != nullptr; }
    explicit operator bool() const { return IsValid(); }
    // Not killed yet.
    bool IsActive() const;
    bool IsPlaying() const;
    bool IsComplete() const;
    bool IsBackwards() const;
    bool IsNested() const;
    float Duration(bool includeLoops = true) const;  // without the delay; infinite loops: one cycle
    float Delay() const;
    float Elapsed(bool includeLoops = true) const;
    float ElapsedPercentage(bool includeLoops = true) const;
    int Loops() const;
    int CompletedLoops() const;
    Ease GetEase() const;
    TweenTarget Target() const;

    // Settings; chainable, ignored on a killed tween and, for timing settings, once nested.
    Tween& SetEase(Ease ease);
    Tween& SetDelay(float seconds);
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    // true: advances on unscaled (real) time, independent of the game's time scale.
    Tween& SetUpdate(bool ignoreTimeScale);
    Tween& SetTimeScale(float scale);
    Tween& SetTarget(TweenTarget target);
    Tween& SetAutoKill(bool autoKill);
    // The tween kills itself, before drawing again, once alive() returns false (its target was destroyed).
    Tween& SetAlive(std::function<bool()> alive);
    Tween& OnStart(TweenCallback callback);
    Tween& OnUpdate(TweenCallback callback);
    Tween& OnStepComplete(TweenCallback callback);
    Tween& OnComplete(TweenCallback callback);
    Tween& OnRewind(TweenCallback callback);
    Tween& OnKill(TweenCallback callback);

    // Control. Nested tweens are driven by their sequence; these do nothing on them.
    void Play();
    void Pause();
    void TogglePause();
    void PlayForward();
    void PlayBackwards();
    // Jumps to the end (no effect with infinite loops), firing what lies between.
    void Complete();
    // Back to the start, paused; start values are drawn again.
    void Rewind(bool includeDelay = true);
    // Rewind and play forwards.
    void Restart(bool includeDelay = true);
    // Moves to a position (seconds, loops included, delay excluded).
    void Goto(float position, bool andPlay = false);
    void Kill(bool complete = false);

    bool operator==(const Tween& other) const { return m_Core == other.m_Core; }
    const std::shared_ptr<detail::TweenCore>& Core() const { return m_Core; }

protected:
    bool Usable() const { return m_Core && m_Core->Usable(); }
    bool Controllable() const { return Usable() && !m_Core->Nested(); }
    std::shared_ptr<detail::TweenCore> m_Core;
};

// A timeline of tweens, intervals and callbacks. It can be built only until it starts playing
// (its first frame); a tween added to it must not have started and belongs to it from then on.
class Sequence : public Tween {
public:
    Sequence() = default;
    explicit Sequence(std::shared_ptr<detail::SequenceCore> core) : Tween(std::move(core)) {}

    Sequence& Append(const Tween& tween);
    Sequence& Prepend(const Tween& tween);
    // Same start as the last tween added.
    Sequence& Join(const Tween& tween);
    Sequence& Insert(float atPosition, const Tween& tween);
    Sequence& AppendInterval(float seconds);
    Sequence& PrependInterval(float seconds);
    Sequence& AppendCallback(TweenCallback callback);
    Sequence& PrependCallback(TweenCallback callback);
    Sequence& InsertCallback(float atPosition, TweenCallback callback);

private:
    detail::SequenceCore* Seq() const { return static_cast<detail::SequenceCore*>(m_Core.get()); }
    bool Buildable(const char* operation) const;
    bool Adoptable(const Tween& tween, const char* operation) const;
    void Add(double start, const Tween& tween);
};

}  // namespace platform
