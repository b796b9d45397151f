/*
 * Drives coroutines from slots in m_Entries, where a slot number plus a generation identifies one
 * routine. Start runs a routine up to its first suspension; its awaiter then records what it waits
 * for and queues it in m_Polled or m_EndOfFrame, and the two resume passes pick it up from there.
 * A nested routine is in neither list as a parent's wait: the child's end resumes the parent
 * directly. Routines may start or stop others while they run, so entries are looked up again by
 * index after a resume, and a running one is only marked for stopping.
 */
#include "platform/core/routine_scheduler.h"

#include <algorithm>

#include "platform/core/behaviour.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/core/world_state.h"

namespace platform {
namespace {

// Lets a timed wait end up to a microsecond early, so rounding in the clock sums does not cost it
// another frame.
constexpr double kTimeEpsilon = 1e-6;

// Null without a current world. IsRunning allows for that, while the Await functions need a world
// to exist.
RoutineScheduler* Scheduler() {
    World* w = World::CurrentOrNull();
    return w ? &w->state().routines : nullptr;
}

}  // namespace

namespace detail {
void AwaitNextFrame(std::uint32_t entry) {
    Scheduler()->WaitNextFrame(entry);
}
void AwaitEndOfFrame(std::uint32_t entry) {
    Scheduler()->WaitEndOfFrame(entry);
}
void AwaitSeconds(std::uint32_t entry, double seconds, bool realtime) {
    Scheduler()->WaitSeconds(entry, seconds, realtime);
}
void AwaitCondition(std::uint32_t entry, std::function<bool()> ready) {
    Scheduler()->WaitCondition(entry, std::move(ready));
}
void AwaitOperation(std::uint32_t entry, AsyncOperationBase op) {
    Scheduler()->WaitOperation(entry, std::move(op));
}
void AwaitRoutine(std::uint32_t entry, RoutineHandle other) {
    Scheduler()->WaitRoutine(entry, other);
}
bool AwaitNested(std::uint32_t entry, Routine::Handle child) {
    return Scheduler()->WaitNested(entry, child);
}
}  // namespace detail

bool RoutineHandle::IsRunning() const {
    RoutineScheduler* s = Scheduler();
    return s && s->IsRunning(*this);
}

RoutineScheduler::~RoutineScheduler() {
    StopAll();
}

std::uint32_t RoutineScheduler::NewEntry(Routine::Handle handle, Behaviour* owner) {
    std::uint32_t index;
    if (!m_Free.empty()) {
        index = m_Free.back();
        m_Free.pop_back();
    } else {
        index = static_cast<std::uint32_t>(m_Entries.size());
        m_Entries.emplace_back();
    }
    Entry& e = m_Entries[index];
    // The generation outlives the reset of the slot, so handles to its previous routine still fail
    // to match.
    std::uint32_t gen = e.generation;
    e = Entry{};
    e.generation = gen;
    e.handle = handle;
    e.alive = true;
    e.owner = owner;
    // The awaiters find their slot through the promise, so this must be set before the first
    // resume.
    handle.promise().entry = index;
    ++m_Live;
    return index;
}

RoutineHandle RoutineScheduler::Start(Routine routine, Behaviour* owner) {
    if (!routine.valid()) return {};
    if (owner && (owner->IsDestroyed() || !owner->sceneObject().activeInHierarchy())) {
        Log::Error("Routine couldn't be started because the scene object '" + owner->name() +
                   "' is inactive!");
        return {};  // `routine` frees its frame
    }
    std::uint32_t index = NewEntry(routine.Release(), owner);
    // Taken before Resume, because a routine that finishes without suspending is freed there and
    // its generation moves on. The caller then gets a handle that correctly reports not running.
    RoutineHandle handle(index, m_Entries[index].generation);
    // Listed before Resume too, so that Free can take the index out again if the routine ends at
    // once.
    if (owner) owner->m_Routines.push_back(index);
    Resume(index);
    return handle;
}

bool RoutineScheduler::IsRunning(RoutineHandle h) const {
    return h.m_Index < m_Entries.size() && m_Entries[h.m_Index].alive &&
           m_Entries[h.m_Index].generation == h.m_Generation && !m_Entries[h.m_Index].stopRequested;
}

void RoutineScheduler::Unlist(Entry& e, std::uint32_t index) {
    if (e.owner) {
        std::erase(e.owner->m_Routines, index);
        e.owner = nullptr;
    }
}

// The slot is completely released before the frame is destroyed, since a destructor in that frame
// may start a routine that takes this very slot. Nothing may touch the entry after that point.
void RoutineScheduler::Free(std::uint32_t index) {
    Entry& e = m_Entries[index];
    Unlist(e, index);
    Routine::Handle h = e.handle;
    e.handle = {};
    e.alive = false;
    e.stopRequested = false;
    e.condition = nullptr;
    e.op = {};
    ++e.generation;
    --m_Live;
    m_Free.push_back(index);
    // Destroying the frame runs the destructors of its locals, which may start or stop routines.
    if (h) h.destroy();
}

void RoutineScheduler::Resume(std::uint32_t index) {
    WorldState* st = World::CurrentOrNull() ? &World::Current().state() : nullptr;
    {
        Entry& e = m_Entries[index];
        // While this is set, StopIndex leaves the frame alone: destroying a coroutine that is not
        // suspended is undefined behaviour.
        e.running = true;
        e.wait = Wait::None;
        if (st) ++st->callbackDepth;
        e.handle.resume();
        if (st) --st->callbackDepth;
    }
    Entry& e = m_Entries[index];
    e.running = false;
    if (e.stopRequested) {
        Free(index);
        return;
    }
    if (!e.handle.done()) return;  // suspended: the awaiter registered its wait
    // An exception ends the routine and is logged here. It is not passed to the parent, which
    // carries on as after a normal finish.
    if (e.handle.promise().exception) {
        try {
            std::rethrow_exception(e.handle.promise().exception);
        } catch (...) {
            WorldState::LogCurrentException("routine", e.owner);
        }
    }
    // Copied out first, because Free gives the slot up for reuse.
    const std::uint32_t parent = e.parent;
    const std::uint32_t parentGen = e.parentGeneration;
    Free(index);
    if (parent == kNone) return;
    Entry& p = m_Entries[parent];
    // The parent may have been stopped, or its slot reused, while the child ran.
    if (!p.alive || p.generation != parentGen || p.child != index) return;
    p.child = kNone;
    // A parent still inside its co_await (the child finished at once) continues by itself.
    if (!p.running && !p.stopRequested) Resume(parent);
}

void RoutineScheduler::StopIndex(std::uint32_t index) {
    Entry& e = m_Entries[index];
    if (!e.alive || e.stopRequested) return;
    // Nested steps stop first, innermost outwards, and the link is cleared beforehand so the child
    // is not stopped twice.
    if (e.child != kNone) {
        std::uint32_t c = e.child;
        e.child = kNone;
        StopIndex(c);
    }
    Entry& again = m_Entries[index];
    Unlist(again, index);
    if (again.running) {
        again.stopRequested = true;  // freed when it next suspends
        return;
    }
    Free(index);
}

void RoutineScheduler::Stop(RoutineHandle h) {
    if (h.m_Index < m_Entries.size() && m_Entries[h.m_Index].alive &&
        m_Entries[h.m_Index].generation == h.m_Generation)
        StopIndex(h.m_Index);
}

void RoutineScheduler::StopAllOf(Behaviour& owner) {
    // The list is moved out and each owner cleared, otherwise Unlist would erase from the vector
    // being walked.
    auto mine = std::move(owner.m_Routines);
    owner.m_Routines.clear();
    for (std::uint32_t index : mine) {
        m_Entries[index].owner = nullptr;
        StopIndex(index);
    }
}

void RoutineScheduler::StopAll() {
    // Outermost routines go first and take their nested steps along; the second pass stops
    // whatever is still alive, such as routines started by destructors during the first.
    for (std::uint32_t i = 0; i < m_Entries.size(); ++i)
        if (m_Entries[i].alive && m_Entries[i].parent == kNone) StopIndex(i);
    for (std::uint32_t i = 0; i < m_Entries.size(); ++i)
        if (m_Entries[i].alive) StopIndex(i);
    m_Polled.clear();
    m_EndOfFrame.clear();
}

void RoutineScheduler::Suspend(std::uint32_t index, Wait wait, std::vector<Waiting>& list) {
    Entry& e = m_Entries[index];
    e.wait = wait;
    // A queued wait counts only while its number matches the entry's. If slot 4 queued wait 10,
    // was stopped and then reused for wait 11, the old item {4, 10} is dropped when its list is
    // walked.
    e.waitSeq = ++m_Seq;
    list.push_back({index, e.waitSeq});
}

void RoutineScheduler::WaitNextFrame(std::uint32_t index) {
    // A wait made in frame 7 is not ready in a later pass of frame 7, only from frame 8 on.
    m_Entries[index].frame = Time::frameCount();
    Suspend(index, Wait::NextFrame, m_Polled);
}

void RoutineScheduler::WaitEndOfFrame(std::uint32_t index) {
    Suspend(index, Wait::EndOfFrame, m_EndOfFrame);
}

void RoutineScheduler::WaitSeconds(std::uint32_t index, double seconds, bool realtime) {
    m_Entries[index].until = (realtime ? Time::realtimeSinceStartup() : Time::timeAsDouble()) + seconds;
    Suspend(index, realtime ? Wait::Realtime : Wait::Seconds, m_Polled);
}

void RoutineScheduler::WaitCondition(std::uint32_t index, std::function<bool()> ready) {
    m_Entries[index].condition = std::move(ready);
    Suspend(index, Wait::Condition, m_Polled);
}

void RoutineScheduler::WaitOperation(std::uint32_t index, AsyncOperationBase op) {
    m_Entries[index].op = std::move(op);
    Suspend(index, Wait::Operation, m_Polled);
}

void RoutineScheduler::WaitRoutine(std::uint32_t index, RoutineHandle other) {
    m_Entries[index].other = other;
    Suspend(index, Wait::Routine, m_Polled);
}

// Returns whether the parent must suspend. False means the child is already over and the parent
// goes straight on.
bool RoutineScheduler::WaitNested(std::uint32_t index, Routine::Handle child) {
    if (!child) return false;
    Behaviour* owner = m_Entries[index].owner;
    std::uint32_t c = NewEntry(child, nullptr);
    {
        Entry& ce = m_Entries[c];
        ce.parent = index;
        ce.parentGeneration = m_Entries[index].generation;
        (void)owner;  // nested steps are stopped through their parent, not listed on the owner
    }
    Entry& p = m_Entries[index];
    // Linked before the child runs: if it finishes at once, Resume clears this field, and the test
    // at the end reads the result.
    p.child = c;
    p.wait = Wait::Nested;
    p.waitSeq = ++m_Seq;
    Resume(c);
    Entry& after = m_Entries[index];
    if (after.stopRequested) return true;  // suspend; the parent's resume frees it
    return after.child != kNone;
}

bool RoutineScheduler::Ready(Entry& e) {
    switch (e.wait) {
        case Wait::NextFrame:
            return Time::frameCount() > e.frame;
        case Wait::Seconds:
            return Time::timeAsDouble() + kTimeEpsilon >= e.until;
        case Wait::Realtime:
            return Time::realtimeSinceStartup() + kTimeEpsilon >= e.until;
        case Wait::Condition: {
            // Stays true when the condition throws, so the routine resumes instead of throwing
            // again in every pass.
            bool ready = true;
            try {
                ready = e.condition();
            } catch (...) {
                WorldState::LogCurrentException("WaitUntil condition", e.owner);
            }
            return ready;
        }
        case Wait::Operation:
            return !e.op.IsValid() || e.op.isDone();
        case Wait::Routine:
            return !IsRunning(e.other);
        // Nested waits end through the child, and end-of-frame waits have their own pass without a
        // readiness test.
        default:
            return false;
    }
}

void RoutineScheduler::ResumePolled() {
    std::vector<Waiting> list;
    // Waits registered during this pass land in the emptied member list and are looked at in the
    // next pass, so a routine that waits zero seconds in a loop cannot hold the pass forever.
    list.swap(m_Polled);
    for (const Waiting& w : list) {
        Entry& e = m_Entries[w.index];
        if (!e.alive || e.waitSeq != w.seq || e.running) continue;
        if (Ready(e))
            Resume(w.index);
        else
            m_Polled.push_back(w);
    }
}

void RoutineScheduler::ResumeEndOfFrame() {
    std::vector<Waiting> list;
    // The same swap makes a routine that awaits the end of frame again from here wait for the next
    // call.
    list.swap(m_EndOfFrame);
    for (const Waiting& w : list) {
        Entry& e = m_Entries[w.index];
        if (!e.alive || e.waitSeq != w.seq || e.running) continue;
        Resume(w.index);
    }
}

}  // namespace platform
