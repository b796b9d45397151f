#pragma once
// A value made once per process on first need (a shared library and its function table): started early
// on a worker thread, so that whoever needs it later finds it ready and never waits on the loader, or
// made on the first caller's thread when nobody started it. Thread-safe; the outcome, value or error,
// is kept for every later caller.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "platform/core/status.h"

namespace platform {

template <class T>
class LazyLoad {
public:
    explicit LazyLoad(std::function<Result<T>()> load) : m_Load(std::move(load)) {}
    // Waits for a load still running on its worker.
    ~LazyLoad() {
        if (m_Worker.joinable()) m_Worker.join();
    }
    LazyLoad(const LazyLoad&) = delete;
    LazyLoad& operator=(const LazyLoad&) = delete;

    // Starts the load on a worker thread and returns at once; nothing when it has started already.
    void Start() {
        std::lock_guard lock(m_Mutex);
        if (m_State != State::Idle) return;
        m_State = State::Running;
        m_Worker = std::thread([this] { Finish(m_Load()); });
    }

    // The outcome, loading on this thread when nobody has started, waiting when the worker is on it.
    const Result<T>& Get() {
        std::unique_lock lock(m_Mutex);
        if (m_State == State::Idle) {
            m_State = State::Running;
            lock.unlock();
            Finish(m_Load());
            lock.lock();
        }
        m_Changed.wait(lock, [this] { return m_State == State::Done; });
        return *m_Result;
    }

    // Whether the outcome is known (so Get returns without waiting).
    bool Ready() const {
        std::lock_guard lock(m_Mutex);
        return m_State == State::Done;
    }

private:
    enum class State { Idle, Running, Done };

    void Finish(Result<T> result) {
        {
            std::lock_guard lock(m_Mutex);
            m_Result.emplace(std::move(result));
            m_State = State::Done;
        }
        m_Changed.notify_all();
    }

    std::function<Result<T>()> m_Load;
    mutable std::mutex m_Mutex;
    std::condition_variable m_Changed;
    State m_State = State::Idle;
    std::optional<Result<T>> m_Result;
    std::thread m_Worker;
};

}  // namespace platform
