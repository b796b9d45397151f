#pragma once
// Routines: C++20 coroutines that belong to a behaviour and are driven by the frame loop.
//
//   Routine Blink(Image* img) {
//       for (;;) { img->SetEnabled(!img->enabled()); co_await WaitForSeconds{0.5f}; }
//   }
//   handle = StartRoutine(Blink(img));   // runs at once up to the first co_await
//
// Awaitable inside a Routine: NextFrame, WaitForEndOfFrame, WaitForSeconds (scaled), WaitForSecondsRealtime,
// WaitUntil / WaitWhile, any AsyncOperation, a RoutineHandle (another running routine) and a Routine
// (a nested step: it starts at once and stopping the outer routine stops it too).
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

#include "platform/core/async_operation.h"

namespace platform {

class Routine;

// Weak handle to a started routine.
class RoutineHandle {
public:
    RoutineHandle() = default;
    // True while the routine has not finished and was not stopped.
    bool IsRunning() const;
    explicit operator bool() const { return IsRunning(); }
    bool operator==(const RoutineHandle& o) const {
        return m_Index == o.m_Index && m_Generation == o.m_Generation;
    }

private:
    friend class RoutineScheduler;
    RoutineHandle(std::uint32_t index, std::uint32_t generation) : m_Index(index), m_Generation(generation) {}
    std::uint32_t m_Index = 0xffffffffu;
    std::uint32_t m_Generation = 0;
};

class Routine {
public:
    struct promise_type {
        std::uint32_t entry = 0xffffffffu;  // scheduler slot, set when started
        std::exception_ptr exception;

        Routine get_return_object() noexcept { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { exception = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& o) noexcept : m_Handle(std::exchange(o.m_Handle, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            m_Handle = std::exchange(o.m_Handle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    // A routine that was never started is freed here.
    ~Routine() { Reset(); }

    bool valid() const { return static_cast<bool>(m_Handle); }
    // Hands the frame over to the scheduler.
    Handle Release() { return std::exchange(m_Handle, {}); }

    struct NestedAwaiter;
    NestedAwaiter operator co_await() && noexcept;

private:
    explicit Routine(Handle h) : m_Handle(h) {}
    void Reset() {
        if (m_Handle) m_Handle.destroy();
        m_Handle = {};
    }
    Handle m_Handle;
};

namespace detail {
void AwaitNextFrame(std::uint32_t entry);
void AwaitEndOfFrame(std::uint32_t entry);
void AwaitSeconds(std::uint32_t entry, double seconds, bool realtime);
void AwaitCondition(std::uint32_t entry, std::function<bool()> ready);
void AwaitOperation(std::uint32_t entry, AsyncOperationBase op);
void AwaitRoutine(std::uint32_t entry, RoutineHandle other);
// Starts `child` as a nested step of `entry`; false when it finished at once and `entry` goes on.
bool AwaitNested(std::uint32_t entry, Routine::Handle child);
}  // namespace detail

struct Routine::NestedAwaiter {
    Routine routine;
    bool await_ready() const noexcept { return !routine.valid(); }
    bool await_suspend(Routine::Handle h) {
        return detail::AwaitNested(h.promise().entry, routine.Release());
    }
    void await_resume() const noexcept {}
};
inline Routine::NestedAwaiter Routine::operator co_await() && noexcept {
    return NestedAwaiter{std::move(*this)};
}

// Resumes in the next frame, after Update.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const { detail::AwaitNextFrame(h.promise().entry); }
    void await_resume() const noexcept {}
};

// Resumes at the end of the current frame (the next one when awaited during the end of a frame).
struct WaitForEndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const { detail::AwaitEndOfFrame(h.promise().entry); }
    void await_resume() const noexcept {}
};

// Scaled game time: resumes in the first frame whose Time::time reaches the start plus `seconds`.
struct WaitForSeconds {
    float seconds = 0.0f;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const { detail::AwaitSeconds(h.promise().entry, seconds, false); }
    void await_resume() const noexcept {}
};

// Unscaled: measured on realtimeSinceStartup (virtual under the virtual clock).
struct WaitForSecondsRealtime {
    float seconds = 0.0f;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const { detail::AwaitSeconds(h.promise().entry, seconds, true); }
    void await_resume() const noexcept {}
};

// Tested once at once, then once per frame after Update.
struct WaitUntil {
    std::function<bool()> predicate;
    bool await_ready() const { return predicate(); }
    void await_suspend(Routine::Handle h) const { detail::AwaitCondition(h.promise().entry, predicate); }
    void await_resume() const noexcept {}
};
struct WaitWhile {
    std::function<bool()> predicate;
    bool await_ready() const { return !predicate(); }
    void await_suspend(Routine::Handle h) const {
        detail::AwaitCondition(h.promise().entry, [p = predicate] { return !p(); });
    }
    void await_resume() const noexcept {}
};

struct OperationAwaiter {
    AsyncOperationBase op;
    bool await_ready() const noexcept { return !op.IsValid() || op.isDone(); }
    void await_suspend(Routine::Handle h) const { detail::AwaitOperation(h.promise().entry, op); }
    void await_resume() const noexcept {}
};
// A finished (or invalid) operation does not suspend; otherwise the routine resumes after Update in the
// frame in which it is seen done.
inline OperationAwaiter operator co_await(const AsyncOperationBase& op) {
    return OperationAwaiter{op};
}

struct RoutineHandleAwaiter {
    RoutineHandle other;
    bool await_ready() const { return !other.IsRunning(); }
    void await_suspend(Routine::Handle h) const { detail::AwaitRoutine(h.promise().entry, other); }
    void await_resume() const noexcept {}
};
inline RoutineHandleAwaiter operator co_await(const RoutineHandle& other) {
    return RoutineHandleAwaiter{other};
}

}  // namespace platform
