/*
 * Advances tweens along their time line and turns positions into drawn values and callbacks. Frame
 * steps and the control calls on a handle end in MoveTo, which goes Forward or Backward, splits
 * the way at cycle borders and calls Render for the pieces. A plain tween eases the cycle time
 * into a value, while a sequence eases it and passes it on to its children through MoveNested.
 * User callbacks run in the middle of this and may rewind or kill the tween, so callers remember
 * the generation beforehand and stop when it changed. Sequences can be built until they start;
 * after that their items are fixed.
 */
#include "platform/tween/tween.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <string>

#include "platform/core/log.h"
#include "platform/tween/tween_manager.h"

namespace platform {
namespace detail {
namespace {

// Beyond this many whole cycles in one step, the cycles in between are skipped instead of drawn.
constexpr int kMaxCyclesPerStep = 1000;

}  // namespace

double TweenCore::FullDuration() const {
    return Infinite() ? std::numeric_limits<double>::infinity() : duration * loops;
}

// Nested tweens cannot be controlled through their handles, so a rewind or restart shows up in the
// generation of the outermost sequence. That is why the render loops compare the root's generation
// and not their own.
TweenCore& TweenCore::Root() {
    TweenCore* core = this;
    while (core->parent) core = core->parent;
    return *core;
}

// An exception from a user callback is logged and ends here, so the step that fired it still
// finishes its own bookkeeping.
void TweenCore::Invoke(const TweenCallback& callback) const {
    if (!callback) return;
    try {
        callback();
    } catch (const std::exception& e) {
        Log::Exception(std::string("Tween callback failed: ") + e.what(), Log::CaptureStackTrace());
    } catch (...) {
        Log::Exception("Tween callback failed with an unknown exception", Log::CaptureStackTrace());
    }
}

void TweenCore::EnsureStarted(bool silent) {
    if (started) return;
    // Set before Startup and onStart run, so a callback that moves this tween again does not start
    // it twice. A rewind leaves it set, so start values are not read again and onStart does not
    // fire again.
    started = true;
    Startup();
    if (!silent) Invoke(onStart);
}

// fromU and toU count from the start of the current cycle. Odd yoyo cycles are mirrored: with a
// duration of 2, moving from 0.5 to 0.8 is drawn as 1.5 to 1.2, which a sequence then plays as a
// backward move. A negative fromU stays -1 and marks a fresh start.
void TweenCore::RenderCycle(double fromU, double toU, bool jump) {
    const bool mirrored = loopType == LoopType::Yoyo && (cycle % 2) == 1;
    auto map = [&](double u) { return mirrored ? duration - u : u; };
    const double from = fromU < 0.0 ? -1.0 : map(fromU);
    rendered = true;
    Render(from, map(toU), jump);
}

// Draws cycle by cycle up to target and returns true once the end of the last cycle is reached.
// With duration 1, three loops, and a move from 0.8 to 2.3, it draws 0.8 to 1, then a whole cycle,
// then 0 to 0.3 of the third, with onStepComplete after the first two.
bool TweenCore::Forward(double target, bool silent) {
    const unsigned gen = Root().generation;
    if (duration <= 0.0) {
        // Zero-length cycles all happen at once; infinite ones just keep showing the end.
        Render(rendered ? 0.0 : -1.0, 0.0, silent);
        rendered = true;
        position = 0.0;
        if (Infinite()) return false;
        cycle = std::max(loops - 1, 0);
        return true;
    }
    bool fresh = !rendered;
    while (true) {
        const double cycleStart = cycle * duration;
        const double cycleEnd = cycleStart + duration;
        const bool last = !Infinite() && cycle >= loops - 1;
        // A target exactly on a border belongs to the next cycle, except in the last one, which
        // keeps its index and ends at its full duration.
        if (last || target < cycleEnd) {
            const double u = std::min(target, cycleEnd) - cycleStart;
            RenderCycle(fresh ? -1.0 : position - cycleStart, u, silent);
            position = cycleStart + u;
            const bool finished = last && u >= duration;
            if (finished && !silent && Root().generation == gen && !killed) Invoke(onStepComplete);
            return finished;
        }
        RenderCycle(fresh ? -1.0 : position - cycleStart, duration, silent);
        // Drawing can run user callbacks. If one of them rewound or killed the tween, cycle and
        // position already hold newer values and must not be overwritten.
        if (Root().generation != gen || killed) return false;
        ++cycle;
        position = cycleEnd;
        fresh = false;
        if (!silent) Invoke(onStepComplete);
        if (Root().generation != gen || killed) return false;
        const double remaining = (target - position) / duration;
        // Skipped cycles are neither drawn nor reported through onStepComplete. At position 5 with
        // duration 1 and target 2005.5, 2000.5 cycles remain, so 1999 are skipped and drawing
        // resumes at 2004; yoyo skips 1998 and resumes at 2003. A finite tween stops skipping at
        // its last cycle, so its end is still drawn.
        if (remaining > kMaxCyclesPerStep) {
            int skip = static_cast<int>(remaining) - 1;
            if (!Infinite()) skip = std::min(skip, loops - 1 - cycle);
            if (loopType == LoopType::Yoyo) skip -= skip % 2;  // keep the direction of travel
            cycle += skip;
            position = cycle * duration;
        }
        if (loopType != LoopType::Yoyo) {
            // A restarting cycle begins from the start values again.
            Render(duration, 0.0, true);
            // Clears the drawn flag, for a sequence also in its children, so the new cycle starts
            // from -1 and callbacks at time 0 fire again.
            MarkFresh();
            fresh = true;
        }
    }
}

void TweenCore::Backward(double target, bool silent) {
    if (duration <= 0.0) {
        // A zero-length value tween shows its start when sent back; sequences have nothing to undo.
        if (!IsSequence() && rendered) Render(0.0, -1.0, silent);
        position = 0.0;
        cycle = 0;
        return;
    }
    const unsigned gen = Root().generation;
    while (true) {
        const double cycleStart = cycle * duration;
        if (target >= cycleStart || cycle == 0) {
            const double u = std::max(target, cycleStart) - cycleStart;
            RenderCycle(position - cycleStart, u, silent);
            position = cycleStart + u;
            return;
        }
        RenderCycle(position - cycleStart, 0.0, silent);
        if (Root().generation != gen || killed) return;
        --cycle;
        position = cycleStart;
        // The earlier cycle is entered from its end, so the state jumps there silently first. Yoyo
        // needs no jump, because neighbouring cycles meet at the same value.
        if (loopType != LoopType::Yoyo) Render(0.0, duration, true);
    }
}

bool TweenCore::MoveTo(double target, bool silent) {
    target = std::clamp(target, 0.0, FullDuration());
    EnsureStarted(silent);
    // onStart may have killed the tween.
    if (killed) return false;
    // An equal target also goes forward, so a step of zero length still draws the current
    // position.
    if (!rendered || target >= position) return Forward(target, silent);
    Backward(target, silent);
    return false;
}

void TweenCore::FireComplete(bool silent) {
    complete = true;
    if (Nested()) {
        if (!silent) Invoke(onComplete);
        return;
    }
    // Cleared before onComplete, so a restart from inside that callback keeps playing. The restart
    // also changes the generation, which stops the automatic kill below.
    playing = false;
    const unsigned gen = generation;
    if (!silent) Invoke(onComplete);
    if (autoKill && generation == gen && !killed) DoKill(false);
}

// Without an alive function the tween is taken to be alive. A nested tween that dies this way
// leaves the root's generation alone, so its siblings play on.
bool TweenCore::DiedWithTarget() {
    if (killed || !alive || alive()) return false;
    DoKill(false);
    return true;
}

void TweenCore::MoveNested(double target, bool silent) {
    if (killed || DiedWithTarget()) return;
    target = std::clamp(target, 0.0, FullDuration());
    // Once the play head has passed a child, its clamped time stays at its end; returning here
    // keeps it from being drawn and reported again on later frames. A child not drawn yet goes on
    // even at time 0.
    if (rendered && target == position) return;
    const bool end = MoveTo(target, silent);
    if (killed) return;
    if (!silent) Invoke(onUpdate);
    if (end && !complete)
        FireComplete(silent);
    else if (!end)
        complete = false;
}

void TweenCore::Step(double dt) {
    if (!playing || killed || DiedWithTarget()) return;
    const unsigned gen = generation;
    if (!backwards) {
        if (complete) return;
        if (delayElapsed < delay) {
            delayElapsed += dt;
            if (delayElapsed < delay) return;
            // Time beyond the delay goes into the first movement: with a delay of 0.5, 0.45
            // elapsed and a step of 0.1, the tween moves by 0.05.
            dt = delayElapsed - delay;
            delayElapsed = delay;
        }
        const bool end = MoveTo(position + dt, false);
        if (generation != gen || killed) return;
        // onUpdate comes before onComplete, and the generation is checked after either may have
        // been overtaken by a rewind or kill.
        Invoke(onUpdate);
        if (generation != gen || killed) return;
        if (end && !complete) FireComplete(false);
        return;
    }
    const double target = position - dt;
    MoveTo(std::max(target, 0.0), false);
    if (generation != gen || killed) return;
    complete = false;
    Invoke(onUpdate);
    if (generation != gen || killed) return;
    // Playing backwards stops at the start and reports onRewind; the tween is not killed there,
    // even with autoKill set.
    if (target <= 0.0) {
        playing = false;
        Invoke(onRewind);
    }
}

void TweenCore::DoComplete() {
    // An infinite tween has no end to move to, so it is left as it is.
    if (killed || Infinite() || complete || DiedWithTarget()) return;
    const unsigned gen = generation;
    delayElapsed = delay;
    const bool end = MoveTo(FullDuration(), false);
    if (generation != gen || killed) return;
    if (end) FireComplete(false);
}

void TweenCore::DoRewind(bool includeDelay) {
    if (killed || DiedWithTarget()) return;
    // Raised first, so a step that is still running further up the call stack stops when control
    // returns to it. The MoveTo below reads the new value and is not stopped by it.
    ++generation;
    const bool wasRendered = rendered;
    // The move back is silent: children and values return to their start without firing callbacks
    // on the way.
    if (started && rendered && position > 0.0) MoveTo(0.0, true);
    MarkFresh();
    position = 0.0;
    cycle = 0;
    complete = false;
    playing = false;
    if (includeDelay) delayElapsed = 0.0;
    if (wasRendered) Invoke(onRewind);
}

void TweenCore::DoRestart(bool includeDelay) {
    if (killed) return;
    const TweenCallback rewind = std::move(onRewind);  // a restart is not reported as a rewind
    // A moved-from std::function has an unspecified value, so it is emptied explicitly. The test
    // for an empty onRewind afterwards keeps a callback that user code set in the meantime.
    onRewind = nullptr;
    DoRewind(includeDelay);
    if (!killed && !onRewind) onRewind = rewind;
    backwards = false;
    playing = true;
}

// A tween that has nowhere left to go stays stopped: at position 0 when running backwards, or
// complete when running forwards.
void TweenCore::DoPlay() {
    if (backwards ? position > 0.0 : !complete) playing = true;
}

void TweenCore::DoPlayForward() {
    backwards = false;
    if (!complete) playing = true;
}

void TweenCore::DoPlayBackwards() {
    backwards = true;
    if (position > 0.0) {
        playing = true;
        complete = false;
    }
}

void TweenCore::DoKill(bool completeFirst) {
    if (killed) return;
    if (completeFirst) DoComplete();
    // Completing may already have killed the tween through autoKill or a callback; without this
    // second check onKill would fire twice.
    if (killed) return;
    killed = true;
    playing = false;
    ++generation;
    if (IsSequence()) static_cast<SequenceCore*>(this)->KillChildren();
    if (manager) manager->m_Dirty = true;
    Invoke(onKill);
}

void TweenCore::ReleaseFunctions() {
    onStart = onUpdate = onStepComplete = onComplete = onRewind = onKill = nullptr;
    alive = nullptr;
}

// The value depends on the target time alone, so the starting time is ignored and a jump draws
// like any other move. With duration 2 and to at 0.5, the fraction is 0.25; the cycle index lets
// incremental loops build on earlier ones.
void TweenerCore::Render(double /*from*/, double to, bool /*jump*/) {
    // to < 0 only comes from sending a zero-length tween back to its start.
    const double fraction = duration > 0.0 ? to / duration : (to < 0.0 ? 0.0 : 1.0);
    Apply(Easing::Evaluate(ease, static_cast<float>(fraction)), cycle);
}

SequenceCore::~SequenceCore() {
    for (Item& item : items)
        if (item.tween) item.tween->parent = nullptr;
}

void SequenceCore::Startup() {
    // Items may have been added out of order. The stable sort keeps those with equal starts in the
    // order they were added, and that is the order they play in.
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return a.start < b.start; });
}

double SequenceCore::EaseTime(double t) const {
    if (ease == Ease::Linear || ease == Ease::Unset || duration <= 0.0) return t;
    const double e = Easing::Evaluate(ease, static_cast<float>(t / duration)) * duration;
    // An ease that overshoots would give times outside the sequence, so the result is kept within
    // 0 and duration.
    return std::clamp(e, 0.0, duration);
}

// The direction is judged after easing, so an ease that dips can play the children backwards for a
// while. A callback at 1 fires on a step from 0.9 to 1 but not on the next from 1 to 1.1; on the
// way back it fires from 1.1 to 1 and not from 1 to 0.9.
void SequenceCore::Render(double from, double to, bool jump) {
    // -1 lies before every possible start, so callbacks at time 0 count as crossed on a fresh
    // start.
    const double f = from < 0.0 ? -1.0 : EaseTime(from);
    const double t = EaseTime(to);
    TweenCore& root = Root();
    const unsigned gen = root.generation;
    auto local = [](const Item& item, double at) {
        return std::clamp(at - item.start, 0.0, item.tween->FullDuration());
    };
    if (t >= f) {
        // Forward: callbacks fire when the play head crosses them, (from, to].
        for (std::size_t i = 0; i < items.size(); ++i) {
            const Item& item = items[i];
            if (!item.tween) {
                if (!jump && item.start > f && item.start <= t) Invoke(item.callback);
            } else if (t >= item.start) {
                item.tween->MoveNested(local(item, t), jump);
            }
            if (root.generation != gen) return;
        }
        return;
    }
    // Backward: the same crossing rule mirrored, [to, from), children undone last to first.
    for (std::size_t i = items.size(); i-- > 0;) {
        const Item& item = items[i];
        if (!item.tween) {
            if (!jump && item.start >= t && item.start < f) Invoke(item.callback);
        } else if (item.tween->rendered) {
            item.tween->MoveNested(local(item, t), jump);
        }
        if (root.generation != gen) return;
    }
}

void SequenceCore::MarkFresh() {
    rendered = false;
    for (Item& item : items)
        if (item.tween) item.tween->MarkFresh();
}

// Children, including those of nested sequences, are marked dead without calling their onKill.
void SequenceCore::KillChildren() {
    for (Item& item : items) {
        if (!item.tween || item.tween->killed) continue;
        item.tween->killed = true;
        item.tween->playing = false;
        if (item.tween->IsSequence()) static_cast<SequenceCore*>(item.tween.get())->KillChildren();
    }
}

void SequenceCore::ReleaseFunctions() {
    TweenCore::ReleaseFunctions();
    for (Item& item : items) {
        item.callback = nullptr;
        if (item.tween) item.tween->ReleaseFunctions();
    }
}

}  // namespace detail

// ---- Tween handle ----

bool Tween::IsActive() const {
    return Usable();
}

bool Tween::IsPlaying() const {
    if (!Usable()) return false;
    // A child's own playing flag is set when it is added and does not follow a pause, so the
    // outermost sequence decides.
    if (m_Core->Nested()) return m_Core->Root().playing && !m_Core->complete;
    return m_Core->playing;
}

bool Tween::IsComplete() const {
    return m_Core && m_Core->complete;
}
bool Tween::IsBackwards() const {
    return m_Core && m_Core->backwards;
}
bool Tween::IsNested() const {
    return m_Core && m_Core->Nested();
}

float Tween::Duration(bool includeLoops) const {
    if (!m_Core) return 0.0f;
    if (!includeLoops || m_Core->Infinite()) return static_cast<float>(m_Core->duration);
    return static_cast<float>(m_Core->FullDuration());
}

float Tween::Delay() const {
    return m_Core ? static_cast<float>(m_Core->delay) : 0.0f;
}

float Tween::Elapsed(bool includeLoops) const {
    if (!m_Core) return 0.0f;
    if (includeLoops) return static_cast<float>(m_Core->position);
    // With duration 2, position 5 in cycle 2 gives 1. At the end of three loops the index is still
    // 2, so the result is the full 2 and not 0.
    return static_cast<float>(m_Core->position - m_Core->cycle * m_Core->duration);
}

float Tween::ElapsedPercentage(bool includeLoops) const {
    if (!m_Core) return 0.0f;
    // Infinite tweens have no total length, so their share is measured within the current cycle. A
    // zero duration would divide by zero, hence the answer from the complete flag.
    const double d = (includeLoops && !m_Core->Infinite()) ? m_Core->FullDuration() : m_Core->duration;
    if (d <= 0.0) return m_Core->complete ? 1.0f : 0.0f;
    return static_cast<float>(Elapsed(includeLoops && !m_Core->Infinite()) / d);
}

int Tween::Loops() const {
    return m_Core ? m_Core->loops : 0;
}
int Tween::CompletedLoops() const {
    return m_Core ? m_Core->CompletedLoops() : 0;
}
Ease Tween::GetEase() const {
    return m_Core ? m_Core->ease : Ease::Unset;
}
TweenTarget Tween::Target() const {
    return m_Core ? m_Core->target : TweenTarget();
}

Tween& Tween::SetEase(Ease ease) {
    if (Usable()) {
        // Unset is resolved here: linear for a sequence, the manager's default for other tweens.
        if (ease == Ease::Unset) ease = m_Core->IsSequence() ? Ease::Linear : m_Core->manager->DefaultEase();
        m_Core->ease = ease;
    }
    return *this;
}

Tween& Tween::SetDelay(float seconds) {
    if (Controllable()) m_Core->delay = std::max(0.0, static_cast<double>(seconds));
    return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
    if (Controllable()) {
        // Any negative count means infinite and 0 becomes 1. Nested tweens are refused, because
        // their sequence has already reserved time for the old count.
        m_Core->loops = loops < 0 ? -1 : std::max(loops, 1);
        m_Core->loopType = type;
    }
    return *this;
}

Tween& Tween::SetUpdate(bool ignoreTimeScale) {
    if (Controllable()) m_Core->ignoreTimeScale = ignoreTimeScale;
    return *this;
}

Tween& Tween::SetTimeScale(float scale) {
    if (Controllable()) m_Core->timeScale = std::max(0.0f, scale);
    return *this;
}

Tween& Tween::SetTarget(TweenTarget target) {
    if (Usable()) m_Core->target = target;
    return *this;
}

Tween& Tween::SetAutoKill(bool autoKill) {
    if (Usable()) m_Core->autoKill = autoKill;
    return *this;
}

Tween& Tween::SetAlive(std::function<bool()> alive) {
    if (Usable()) m_Core->alive = std::move(alive);
    return *this;
}

// These setters replace the earlier callback and, unlike the timing setters, also work on nested
// tweens.
#define GS_TWEEN_CALLBACK_SETTER(Method, field)            \
    Tween& Tween::Method(TweenCallback callback) {         \
        if (Usable()) m_Core->field = std::move(callback); \
        return *this;                                      \
    }
GS_TWEEN_CALLBACK_SETTER(OnStart, onStart)
GS_TWEEN_CALLBACK_SETTER(OnUpdate, onUpdate)
GS_TWEEN_CALLBACK_SETTER(OnStepComplete, onStepComplete)
GS_TWEEN_CALLBACK_SETTER(OnComplete, onComplete)
GS_TWEEN_CALLBACK_SETTER(OnRewind, onRewind)
GS_TWEEN_CALLBACK_SETTER(OnKill, onKill)
#undef GS_TWEEN_CALLBACK_SETTER

void Tween::Play() {
    if (Controllable()) m_Core->DoPlay();
}

void Tween::Pause() {
    if (Controllable()) m_Core->playing = false;
}

void Tween::TogglePause() {
    if (!Controllable()) return;
    if (m_Core->playing)
        m_Core->playing = false;
    else
        m_Core->DoPlay();
}

void Tween::PlayForward() {
    if (Controllable()) m_Core->DoPlayForward();
}

void Tween::PlayBackwards() {
    if (Controllable()) m_Core->DoPlayBackwards();
}

void Tween::Complete() {
    if (!Controllable()) return;
    // A callback may reassign or destroy this handle; the local copy keeps the core alive until
    // the call returns.
    auto keep = m_Core;
    TweenManager::Scope scope(keep->manager);
    keep->DoComplete();
}

void Tween::Rewind(bool includeDelay) {
    if (!Controllable()) return;
    auto keep = m_Core;
    TweenManager::Scope scope(keep->manager);
    keep->DoRewind(includeDelay);
}

void Tween::Restart(bool includeDelay) {
    if (!Controllable()) return;
    auto keep = m_Core;
    TweenManager::Scope scope(keep->manager);
    keep->DoRestart(includeDelay);
}

void Tween::Goto(float position, bool andPlay) {
    if (!Controllable()) return;
    auto keep = m_Core;
    TweenManager::Scope scope(keep->manager);
    if (keep->DiedWithTarget()) return;
    const unsigned gen = keep->generation;
    // A jump counts the delay as used up, so playing on starts at once.
    keep->delayElapsed = keep->delay;
    const bool end = keep->MoveTo(std::max(0.0, static_cast<double>(position)), false);
    if (keep->generation != gen || keep->killed) return;
    // At the end completion decides what happens next, and andPlay has no effect. Elsewhere the
    // tween pauses unless andPlay is set.
    if (end) {
        if (!keep->complete) keep->FireComplete(false);
        return;
    }
    keep->complete = false;
    keep->playing = andPlay;
}

void Tween::Kill(bool complete) {
    if (!Controllable()) return;
    auto keep = m_Core;
    TweenManager::Scope scope(keep->manager);
    keep->DoKill(complete);
}

// ---- Sequence ----

bool Sequence::Buildable(const char* operation) const {
    if (!Usable()) return false;
    // A nested sequence is closed to changes because its parent has already placed it and reserved
    // its length.
    if (Seq()->Locked() || m_Core->Nested()) {
        Log::Warning(std::string("Sequence.") + operation +
                     ": the sequence already started or is nested; it can no longer change");
        return false;
    }
    return true;
}

bool Sequence::Adoptable(const Tween& tween, const char* operation) const {
    const auto& child = tween.Core();
    const char* problem = nullptr;
    if (!child || child->killed || child->manager != m_Core->manager)
        problem = "the tween is not alive in this scheduler";
    else if (child->Nested())
        problem = "the tween already belongs to a sequence";
    else if (child->started || child->rendered)
        problem = "the tween already started";
    else {
        for (const detail::TweenCore* up = m_Core.get(); up; up = up->parent)
            if (up == child.get()) problem = "a sequence cannot contain itself";
    }
    if (!problem) return true;
    Log::Warning(std::string("Sequence.") + operation + ": " + problem);
    return false;
}

// Expects a tween that passed Adoptable. The delay becomes part of the start: a tween with delay
// 0.5, duration 1 and two loops appended at 2 starts at 2.5 and extends the sequence to 4.5. The
// item shares ownership of the child, while the child's parent pointer owns nothing.
void Sequence::Add(double start, const Tween& tween) {
    auto child = tween.Core();
    if (child->Infinite()) {
        Log::Warning("Sequence: a nested tween cannot loop forever; it plays its loop once");
        child->loops = 1;
    }
    start += child->delay;
    child->delay = 0.0;
    child->delayElapsed = 0.0;
    child->parent = Seq();
    // A tween paused or reversed before being added still plays forwards with its sequence.
    child->playing = true;
    child->backwards = false;
    Seq()->items.push_back({start, child, {}});
    Seq()->lastTweenStart = start;
    Seq()->Grow(start + child->FullDuration());
    m_Core->manager->m_Dirty = true;
}

Sequence& Sequence::Append(const Tween& tween) {
    if (Buildable("Append") && Adoptable(tween, "Append")) Add(Seq()->duration, tween);
    return *this;
}

Sequence& Sequence::Prepend(const Tween& tween) {
    if (!Buildable("Prepend") || !Adoptable(tween, "Prepend")) return *this;
    // The shift covers the new tween's delay as well: with delay 0.5 and duration 1, an item at 0
    // moves to 1.5. It is worked out first because Add clears the delay.
    const double shift = tween.Core()->delay + tween.Core()->FullDuration();
    for (auto& item : Seq()->items) item.start += shift;
    Seq()->duration += shift;
    Add(0.0, tween);
    return *this;
}

Sequence& Sequence::Join(const Tween& tween) {
    if (Buildable("Join") && Adoptable(tween, "Join")) Add(Seq()->lastTweenStart, tween);
    return *this;
}

// Negative positions become 0. Other items are not moved, so tweens may overlap.
Sequence& Sequence::Insert(float atPosition, const Tween& tween) {
    if (Buildable("Insert") && Adoptable(tween, "Insert")) Add(std::max(0.0f, atPosition), tween);
    return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
    // An interval has no item; it only lengthens the sequence, so the next Append starts later and
    // a trailing pause counts in every loop.
    if (Buildable("AppendInterval")) Seq()->duration += std::max(0.0f, seconds);
    return *this;
}

Sequence& Sequence::PrependInterval(float seconds) {
    if (!Buildable("PrependInterval")) return *this;
    const double shift = std::max(0.0f, seconds);
    for (auto& item : Seq()->items) item.start += shift;
    Seq()->duration += shift;
    // Moved along with the items, so a later Join still lines up with the last tween added.
    Seq()->lastTweenStart += shift;
    return *this;
}

Sequence& Sequence::AppendCallback(TweenCallback callback) {
    // Takes no time and leaves lastTweenStart alone, so a Join after it still lines up with the
    // last tween.
    if (Buildable("AppendCallback")) Seq()->items.push_back({Seq()->duration, nullptr, std::move(callback)});
    return *this;
}

Sequence& Sequence::PrependCallback(TweenCallback callback) {
    if (Buildable("PrependCallback")) Seq()->items.push_back({0.0, nullptr, std::move(callback)});
    return *this;
}

Sequence& Sequence::InsertCallback(float atPosition, TweenCallback callback) {
    if (!Buildable("InsertCallback")) return *this;
    const double at = std::max(0.0f, atPosition);
    Seq()->items.push_back({at, nullptr, std::move(callback)});
    // A callback placed beyond the end extends the sequence, or the play head would not reach it:
    // one at 3 in a sequence of length 2 makes it 3 long.
    Seq()->Grow(at);
    return *this;
}

}  // namespace platform
