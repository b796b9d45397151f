/*
 * Keeps the list of tweens, advances them each frame and applies bulk operations by target. The
 * factories build a core, append it to m_Tweens and return a handle; Update steps the entries, and
 * ForTarget runs one operation over a snapshot of them. Both open a Scope, so a tween killed from
 * a callback stays listed until the outermost Scope closes and Flush removes it. The shared
 * instance also hooks itself into the current world, whose end clears its tweens.
 */
#include "platform/tween/tween_manager.h"

#include <algorithm>
#include <exception>
#include <string>

#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/core/world.h"

namespace platform {
namespace {

// Cuts a tween (and what it nests) loose from a scheduler that goes away.
void Detach(detail::TweenCore& core) {
    // Handles may still share this core, so it is marked killed and loses its manager pointer.
    // Nested tweens need the recursion because Flush takes them out of m_Tweens.
    core.killed = true;
    core.playing = false;
    core.manager = nullptr;
    if (core.IsSequence())
        for (auto& item : static_cast<detail::SequenceCore&>(core).items)
            if (item.tween) Detach(*item.tween);
}

// The world whose tween phase runs the shared scheduler. The hook owns `token`: when the world frees its
// hooks, the token dies and the weak pointer tells us the hook is gone.
struct FrameHook {
    // Compared by address only. A new world may be allocated where the old one was, so a match
    // counts only while token is alive.
    World* world = nullptr;
    std::weak_ptr<void> token;
};
FrameHook g_FrameHook;

}  // namespace

TweenManager::Scope::Scope(TweenManager* manager) : m_Manager(manager) {
    if (m_Manager) ++m_Manager->m_Depth;
}

TweenManager::Scope::~Scope() {
    if (m_Manager && --m_Manager->m_Depth == 0) m_Manager->Flush();
}

TweenManager::~TweenManager() {
    Clear();
}

void TweenManager::Clear() {
    // The list is emptied before any function is released, so code that calls back in finds no
    // half-cleared entries. The clear() is needed because a moved-from vector has no specified
    // content.
    auto tweens = std::move(m_Tweens);
    m_Tweens.clear();
    ++m_Depth;  // releasing user functions may run destructors that call back in
    for (auto& core : tweens) {
        Detach(*core);
        core->ReleaseFunctions();
    }
    --m_Depth;
}

TweenManager& TweenManager::Instance() {
    static TweenManager instance;
    return instance;
}

void TweenManager::EnsureFrameHook() {
    if (this != &Instance()) return;
    World* world = World::CurrentOrNull();
    if (!world || (g_FrameHook.world == world && !g_FrameHook.token.expired())) return;
    // Ends the tweens of the world the hook belonged to; they drive that world's objects.
    auto token = std::shared_ptr<void>(nullptr, [](void*) { Instance().Clear(); });
    // The hook's lambda holds the lasting strong reference to token, and g_FrameHook only a weak
    // one. When the world destroys the lambda, the deleter runs even though the stored pointer is
    // null.
    g_FrameHook.world = world;
    g_FrameHook.token = token;
    world->AddFrameHook(FramePhase::Tweens,
                        [token] { Instance().Update(Time::deltaTime(), Time::unscaledDeltaTime()); });
}

Tween TweenManager::Register(std::shared_ptr<detail::TweenCore> core, float duration) {
    EnsureFrameHook();
    // A negative duration becomes 0, and so does NaN, because std::max keeps its first argument
    // when the comparison is false.
    core->duration = std::max(0.0, static_cast<double>(duration));
    core->ease = m_DefaultEase;
    m_Tweens.push_back(core);
    return Tween(std::move(core));
}

Tween TweenManager::Float(float from, float to, float duration, std::function<void(float)> onValue) {
    return FromTo<float>(from, to, duration, [onValue = std::move(onValue)](const float& v) {
        if (onValue) onValue(v);
    });
}

Sequence TweenManager::CreateSequence() {
    EnsureFrameHook();
    auto core = std::make_shared<detail::SequenceCore>(this);
    // Linear and not m_DefaultEase, so changing the default for value tweens does not bend the
    // timeline of a sequence.
    core->ease = Ease::Linear;
    m_Tweens.push_back(core);
    return Sequence(std::move(core));
}

Tween TweenManager::DelayedCall(float delay, TweenCallback callback, bool ignoreTimeScale) {
    Sequence call = CreateSequence();
    call.AppendInterval(delay).AppendCallback(std::move(callback));
    call.SetUpdate(ignoreTimeScale);
    return call;
}

template <class Fn>
int TweenManager::ForTarget(const TweenTarget* target, Fn&& fn) {
    Scope scope(this);
    // A snapshot: the operation may create or kill tweens through callbacks.
    const auto snapshot = m_Tweens;
    int count = 0;
    for (const auto& core : snapshot) {
        // Usable is tested at each turn, since an earlier fn may have killed a later entry of the
        // snapshot. Nested tweens are left to their sequence and not counted.
        if (!core->Usable() || core->Nested()) continue;
        if (target && !(core->target == *target)) continue;
        fn(*core);
        ++count;
    }
    return count;
}

int TweenManager::Kill(TweenTarget target, bool complete) {
    // Without this return, an unset target would equal the target of tweens that have none, and
    // those would be killed.
    if (!target) return 0;
    return ForTarget(&target, [complete](detail::TweenCore& c) { c.DoKill(complete); });
}

int TweenManager::KillAll(bool complete) {
    return ForTarget(nullptr, [complete](detail::TweenCore& c) { c.DoKill(complete); });
}

int TweenManager::Complete(TweenTarget target) {
    if (!target) return 0;
    return ForTarget(&target, [](detail::TweenCore& c) { c.DoComplete(); });
}

int TweenManager::CompleteAll() {
    return ForTarget(nullptr, [](detail::TweenCore& c) { c.DoComplete(); });
}

int TweenManager::Pause(TweenTarget target) {
    if (!target) return 0;
    return ForTarget(&target, [](detail::TweenCore& c) { c.playing = false; });
}

int TweenManager::PauseAll() {
    return ForTarget(nullptr, [](detail::TweenCore& c) { c.playing = false; });
}

int TweenManager::Play(TweenTarget target) {
    if (!target) return 0;
    return ForTarget(&target, [](detail::TweenCore& c) { c.DoPlay(); });
}

int TweenManager::PlayAll() {
    return ForTarget(nullptr, [](detail::TweenCore& c) { c.DoPlay(); });
}

int TweenManager::Rewind(TweenTarget target, bool includeDelay) {
    if (!target) return 0;
    return ForTarget(&target, [includeDelay](detail::TweenCore& c) { c.DoRewind(includeDelay); });
}

int TweenManager::RewindAll(bool includeDelay) {
    return ForTarget(nullptr, [includeDelay](detail::TweenCore& c) { c.DoRewind(includeDelay); });
}

int TweenManager::Restart(TweenTarget target, bool includeDelay) {
    if (!target) return 0;
    return ForTarget(&target, [includeDelay](detail::TweenCore& c) { c.DoRestart(includeDelay); });
}

int TweenManager::RestartAll(bool includeDelay) {
    return ForTarget(nullptr, [includeDelay](detail::TweenCore& c) { c.DoRestart(includeDelay); });
}

int TweenManager::PlayBackwards(TweenTarget target) {
    if (!target) return 0;
    return ForTarget(&target, [](detail::TweenCore& c) { c.DoPlayBackwards(); });
}

int TweenManager::PlayForward(TweenTarget target) {
    if (!target) return 0;
    return ForTarget(&target, [](detail::TweenCore& c) { c.DoPlayForward(); });
}

bool TweenManager::IsTweening(TweenTarget target, bool alsoCheckIfPlaying) const {
    if (!target) return false;
    // A paused tween still counts unless alsoCheckIfPlaying is set.
    return std::any_of(m_Tweens.begin(), m_Tweens.end(), [&](const auto& core) {
        return core->Usable() && !core->Nested() && core->target == target &&
               (!alsoCheckIfPlaying || core->playing);
    });
}

std::vector<Tween> TweenManager::TweensOf(TweenTarget target) const {
    std::vector<Tween> out;
    if (!target) return out;
    for (const auto& core : m_Tweens)
        if (core->Usable() && !core->Nested() && core->target == target) out.emplace_back(core);
    return out;
}

int TweenManager::ActiveCount() const {
    return static_cast<int>(std::count_if(m_Tweens.begin(), m_Tweens.end(), [](const auto& core) {
        return core->Usable() && !core->Nested();
    }));
}

int TweenManager::PlayingCount() const {
    return static_cast<int>(std::count_if(m_Tweens.begin(), m_Tweens.end(), [](const auto& core) {
        return core->Usable() && !core->Nested() && core->playing;
    }));
}

void TweenManager::Update(float deltaTime, float unscaledDeltaTime) {
    Scope scope(this);
    // Negative frame times count as 0. With deltaTime 0.02, a manager scale of 0.5 and a tween
    // scale of 2, a scaled tween steps by 0.02 * 0.5 * 2 = 0.02.
    const double scaled = std::max(0.0f, deltaTime) * m_TimeScale;
    const double unscaled = std::max(0.0f, unscaledDeltaTime) * m_TimeScale;
    // Tweens created by callbacks land behind `count` and wait for the next frame.
    const std::size_t count = m_Tweens.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Held by value: a callback may append to m_Tweens and move its storage, and the core has
        // to outlive its own Step.
        const std::shared_ptr<detail::TweenCore> core = m_Tweens[i];
        if (!core->Usable() || core->Nested() || !core->playing) continue;
        try {
            core->Step((core->ignoreTimeScale ? unscaled : scaled) * core->timeScale);
        } catch (const std::exception& e) {
            // A setter or getter that throws would throw every frame: log it once and drop the tween.
            Log::Exception(std::string("Tween update failed: ") + e.what(), Log::CaptureStackTrace());
            core->DoKill(false);
        } catch (...) {
            Log::Exception("Tween update failed with an unknown exception", Log::CaptureStackTrace());
            core->DoKill(false);
        }
    }
}

void TweenManager::Flush() {
    // Depth stays above 0 here, so a Scope opened by a destructor during the release cannot start
    // a second Flush. The loop runs again if m_Dirty was set meanwhile.
    ++m_Depth;
    while (m_Dirty) {
        m_Dirty = false;
        std::vector<std::shared_ptr<detail::TweenCore>> dead;
        // Stable, to keep creation order. Live nested tweens leave the list too, but only killed
        // ones lose their functions: with A live, B nested and C killed, the list keeps A and dead
        // holds C.
        auto keep = std::stable_partition(m_Tweens.begin(), m_Tweens.end(),
                                          [](const auto& core) { return !core->killed && !core->Nested(); });
        for (auto it = keep; it != m_Tweens.end(); ++it)
            if ((*it)->killed) dead.push_back(*it);
        m_Tweens.erase(keep, m_Tweens.end());
        // Released after the erase, so code that calls back in sees a list already without the
        // dead entries.
        for (auto& core : dead) core->ReleaseFunctions();
    }
    --m_Depth;
}

}  // namespace platform
