/*
 * Table of suspended routines, held in index-addressed slots with a record of what each one waits
 * for. Callers outside hold a RoutineHandle for Start, Stop and IsRunning, while the Wait calls
 * name a slot by its index. Polled waits and end-of-frame waits have separate lists, which matches
 * the two Resume calls made at different steps of the frame.
 */
#pragma once
// Internal: owns every routine frame of a world and resumes them from the frame loop.
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "platform/core/async_operation.h"
#include "platform/core/routine.h"

namespace platform {

class Behaviour;

class RoutineScheduler {
public:
    RoutineScheduler() = default;
    ~RoutineScheduler();
    // A copy would hold the same routine frames as the original, so two schedulers would own them.
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    RoutineHandle Start(Routine routine, Behaviour* owner);
    void Stop(RoutineHandle handle);
    void StopAllOf(Behaviour& owner);
    void StopAll();
    bool IsRunning(RoutineHandle handle) const;
    std::size_t liveCount() const { return m_Live; }

    // Step 6 of the frame: next-frame, seconds, condition, operation and routine waits.
    void ResumePolled();
    // Step 9: end-of-frame waits registered before this call.
    void ResumeEndOfFrame();

    void WaitNextFrame(std::uint32_t index);
    void WaitEndOfFrame(std::uint32_t index);
    void WaitSeconds(std::uint32_t index, double seconds, bool realtime);
    void WaitCondition(std::uint32_t index, std::function<bool()> ready);
    void WaitOperation(std::uint32_t index, AsyncOperationBase op);
    void WaitRoutine(std::uint32_t index, RoutineHandle other);
    // Takes the child as a raw coroutine handle rather than a RoutineHandle, and is the one Wait
    // call that returns a result.
    bool WaitNested(std::uint32_t index, Routine::Handle child);

private:
    enum class Wait { None, NextFrame, EndOfFrame, Seconds, Realtime, Condition, Operation, Routine, Nested };
    // Stands for no slot in parent and child; 0 can't serve because it is a valid index into
    // m_Entries.
    static constexpr std::uint32_t kNone = 0xffffffffu;

    struct Entry {
        Routine::Handle handle;
        // Starts at 1, so the default parentGeneration of 0 doesn't match a fresh slot.
        std::uint32_t generation = 1;
        bool alive = false;
        bool running = false;
        bool stopRequested = false;
        Behaviour* owner = nullptr;  // listed in owner->m_Routines when top-level
        std::uint32_t parent = kNone;
        std::uint32_t parentGeneration = 0;
        std::uint32_t child = kNone;
        Wait wait = Wait::None;
        std::uint64_t waitSeq = 0;
        int frame = 0;
        double until = 0.0;
        std::function<bool()> condition;
        AsyncOperationBase op;
        RoutineHandle other;
    };
    // Names the slot by index and carries a number of the same type as Entry::waitSeq, so an item
    // can be compared with the wait its slot holds now.
    struct Waiting {
        std::uint32_t index;
        std::uint64_t seq;
    };

    std::uint32_t NewEntry(Routine::Handle handle, Behaviour* owner);
    void Resume(std::uint32_t index);
    void StopIndex(std::uint32_t index);
    void Free(std::uint32_t index);
    void Unlist(Entry& e, std::uint32_t index);
    bool Ready(Entry& e);
    void Suspend(std::uint32_t index, Wait wait, std::vector<Waiting>& list);

    std::deque<Entry> m_Entries;  // a deque: references stay valid while routines start routines
    std::vector<std::uint32_t> m_Free;
    std::vector<Waiting> m_Polled;
    std::vector<Waiting> m_EndOfFrame;
    std::uint64_t m_Seq = 0;
    std::size_t m_Live = 0;
};

}  // namespace platform
