#pragma once
// Shared state of an operation that completes later: scene loads, content loads, HTTP requests. Handles
// are cheap copies of one state. Producers complete it on the main thread (workers go through World::Post);
// completion callbacks run right there, or at once when registered on a finished operation.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

enum class AsyncOperationStatus { None = 0, Succeeded = 1, Failed = 2 };

class AsyncOperationBase;

namespace detail {
struct AsyncOperationState {
    virtual ~AsyncOperationState() = default;
    AsyncOperationStatus status = AsyncOperationStatus::None;
    bool done = false;
    bool released = false;
    float progress = 0.0f;
    int priority = 0;
    bool allowSceneActivation = true;
    std::string error;
    std::string debugName;
    std::vector<std::function<void(const AsyncOperationBase&)>> callbacks;
    std::function<void()> onRelease;
};
template <class T>
struct AsyncOperationStateOf : AsyncOperationState {
    T result{};
};
}  // namespace detail

class AsyncOperationBase {
public:
    AsyncOperationBase() = default;

    // False for a default handle and after Release.
    bool IsValid() const { return m_State && !m_State->released; }
    bool isDone() const { return m_State && m_State->done; }
    AsyncOperationStatus Status() const { return m_State ? m_State->status : AsyncOperationStatus::None; }
    float progress() const { return m_State ? m_State->progress : 0.0f; }
    // Why the operation failed; empty otherwise.
    const std::string& error() const;
    const std::string& debugName() const;
    int priority() const { return m_State ? m_State->priority : 0; }
    void SetPriority(int priority);
    // Scene loads wait at progress 0.9 while this is false.
    bool allowSceneActivation() const { return m_State ? m_State->allowSceneActivation : true; }
    void SetAllowSceneActivation(bool allow);

    // Runs `callback` when the operation finishes, or at once when it already has.
    void Completed(std::function<void(const AsyncOperationBase&)> callback);
    // Gives up the result: the producer's release hook runs once, callbacks are dropped, every handle to this
    // state reads as invalid.
    void Release();

    bool SameAs(const AsyncOperationBase& o) const { return m_State == o.m_State; }

    // Producer side.
    void SetProgress(float progress);
    void Fail(std::string error);
    void OnRelease(std::function<void()> hook);

protected:
    explicit AsyncOperationBase(std::shared_ptr<detail::AsyncOperationState> state)
        : m_State(std::move(state)) {}
    static const std::shared_ptr<detail::AsyncOperationState>& StateOf(const AsyncOperationBase& op) {
        return op.m_State;
    }
    // Marks the state finished with `status` and runs the callbacks; a second completion is ignored.
    bool Finish(AsyncOperationStatus status);

    std::shared_ptr<detail::AsyncOperationState> m_State;
};

template <class T = void>
class AsyncOperation : public AsyncOperationBase {
public:
    AsyncOperation() = default;
    static AsyncOperation Create(std::string debugName = {}) {
        auto s = std::make_shared<detail::AsyncOperationStateOf<T>>();
        s->debugName = std::move(debugName);
        return AsyncOperation(std::move(s));
    }
    static AsyncOperation FromResult(T result, std::string debugName = {}) {
        auto op = Create(std::move(debugName));
        op.Succeed(std::move(result));
        return op;
    }
    static AsyncOperation FromError(std::string error, std::string debugName = {}) {
        auto op = Create(std::move(debugName));
        op.Fail(std::move(error));
        return op;
    }

    // The result once succeeded; a default value otherwise.
    const T& Result() const {
        static const T empty{};
        if (!m_State || m_State->released) return empty;
        return static_cast<const detail::AsyncOperationStateOf<T>&>(*m_State).result;
    }
    void Succeed(T result) {
        if (!m_State || m_State->done) return;
        static_cast<detail::AsyncOperationStateOf<T>&>(*m_State).result = std::move(result);
        Finish(AsyncOperationStatus::Succeeded);
    }
    void Completed(std::function<void(const AsyncOperation&)> callback) {
        AsyncOperationBase::Completed(
            [cb = std::move(callback)](const AsyncOperationBase& op) { cb(AsyncOperation(StateOf(op))); });
    }

private:
    explicit AsyncOperation(std::shared_ptr<detail::AsyncOperationState> s)
        : AsyncOperationBase(std::move(s)) {}
};

template <>
class AsyncOperation<void> : public AsyncOperationBase {
public:
    AsyncOperation() = default;
    static AsyncOperation Create(std::string debugName = {}) {
        auto s = std::make_shared<detail::AsyncOperationState>();
        s->debugName = std::move(debugName);
        return AsyncOperation(std::move(s));
    }
    static AsyncOperation FromError(std::string error, std::string debugName = {}) {
        auto op = Create(std::move(debugName));
        op.Fail(std::move(error));
        return op;
    }
    void Succeed() { Finish(AsyncOperationStatus::Succeeded); }
    void Completed(std::function<void(const AsyncOperation&)> callback) {
        AsyncOperationBase::Completed(
            [cb = std::move(callback)](const AsyncOperationBase& op) { cb(AsyncOperation(StateOf(op))); });
    }

private:
    explicit AsyncOperation(std::shared_ptr<detail::AsyncOperationState> s)
        : AsyncOperationBase(std::move(s)) {}
};

}  // namespace platform
