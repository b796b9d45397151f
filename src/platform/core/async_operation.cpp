/*
 * Implements the shared state behind asynchronous operation handles: completion, callbacks,
 * progress and release. Fail and the typed Succeed methods store their outcome first and then go
 * through Finish, which takes effect once and runs the waiting callbacks. Release may come before
 * or after completion and silences callbacks that have not run yet.
 */
#include "platform/core/async_operation.h"

#include <algorithm>
#include <exception>

#include "platform/core/log.h"

namespace platform {
namespace {

// Gives the accessors something that outlives the call to return by reference when a handle has no
// state.
const std::string kEmpty;

// Catching here keeps one throwing callback from stopping the others or unwinding into the
// producer.
void RunCallback(const std::function<void(const AsyncOperationBase&)>& cb, const AsyncOperationBase& op) {
    try {
        cb(op);
    } catch (const std::exception& e) {
        Log::Exception(e.what(), "in the completion callback of " + op.debugName());
    } catch (...) {
        Log::Exception("unknown exception", "in the completion callback of " + op.debugName());
    }
}

}  // namespace

const std::string& AsyncOperationBase::error() const {
    return m_State ? m_State->error : kEmpty;
}
const std::string& AsyncOperationBase::debugName() const {
    return m_State ? m_State->debugName : kEmpty;
}

void AsyncOperationBase::SetPriority(int priority) {
    if (m_State) m_State->priority = priority;
}

void AsyncOperationBase::SetAllowSceneActivation(bool allow) {
    if (m_State) m_State->allowSceneActivation = allow;
}

void AsyncOperationBase::Completed(std::function<void(const AsyncOperationBase&)> callback) {
    if (!callback || !IsValid()) return;
    if (m_State->done)
        RunCallback(callback, *this);
    else
        m_State->callbacks.push_back(std::move(callback));
}

void AsyncOperationBase::Release() {
    if (!m_State || m_State->released) return;
    m_State->released = true;
    m_State->callbacks.clear();
    // The hook is moved out and released is already set, so a nested Release returns early.
    // Nothing reads m_State once the hook starts, so the hook may drop this handle.
    auto hook = std::move(m_State->onRelease);
    m_State->onRelease = nullptr;
    if (hook) hook();
}

void AsyncOperationBase::SetProgress(float progress) {
    if (m_State && !m_State->done) m_State->progress = std::clamp(progress, 0.0f, 1.0f);
}

void AsyncOperationBase::Fail(std::string error) {
    if (!m_State || m_State->done) return;
    // Stored before Finish so the callbacks can already read it.
    m_State->error = std::move(error);
    Finish(AsyncOperationStatus::Failed);
}

void AsyncOperationBase::OnRelease(std::function<void()> hook) {
    if (m_State) m_State->onRelease = std::move(hook);
}

bool AsyncOperationBase::Finish(AsyncOperationStatus status) {
    if (!m_State || m_State->done) return false;
    auto keep = m_State;  // a callback may drop the last other handle
    keep->status = status;
    // Set before the callbacks run, so a Completed call made inside one runs at once instead of
    // joining a list nobody will visit again.
    keep->done = true;
    keep->progress = 1.0f;
    // Iterating a local list matters because a callback may call Release, which clears the shared
    // one.
    auto callbacks = std::move(keep->callbacks);
    keep->callbacks.clear();
    AsyncOperationBase self(keep);
    for (auto& cb : callbacks) {
        if (keep->released) break;
        RunCallback(cb, self);
    }
    return true;
}

}  // namespace platform
