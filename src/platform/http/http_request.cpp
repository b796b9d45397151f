/*
 * Settles a request in two steps: Finish records the outcome, then RunCallbacks passes it to the
 * awaitable operation and runs the callbacks, so Finish must come first.
 */
#include "platform/http/http_request.h"

#include <strings.h>

namespace platform {

std::string HttpRequest::ResponseHeader(std::string_view name) const {
    for (auto it = m_ResponseHeaders.rbegin(); it != m_ResponseHeaders.rend(); ++it) {
        // Equal sizes are required first; otherwise a lookup of "ETag" would also match "ETag-Old"
        // on its first four characters.
        if (it->name.size() == name.size() && ::strncasecmp(it->name.data(), name.data(), name.size()) == 0) {
            return it->value;
        }
    }
    return {};
}

void HttpRequest::OnCompleted(Callback callback) {
    if (!callback) return;
    if (IsDone()) {
        callback(*this);
        return;
    }
    m_Callbacks.push_back(std::move(callback));
}

// From here IsDone() holds, so a callback added before RunCallbacks runs at once, ahead of those
// already stored.
void HttpRequest::Finish(HttpStatus status, std::string error) {
    m_Status = status;
    m_Error = std::move(error);
}

void HttpRequest::Cancel() {
    // A request that has already ended keeps its result.
    if (!IsDone()) Finish(HttpStatus::Failed, "aborted");
    m_Callbacks.clear();
    // Awaiting routines see an invalid operation and move on.
    m_Operation.Release();
}

void HttpRequest::SetProgressTotal(std::int64_t total) {
    m_Progress.total = total;
    m_Operation.SetProgress(m_Progress.Fraction());
}

void HttpRequest::SetProgressBytes(std::int64_t bytes) {
    m_Progress.bytes = bytes;
    m_Operation.SetProgress(m_Progress.Fraction());
}

void HttpRequest::RunCallbacks() {
    if (Succeeded()) {
        m_Operation.Succeed();
    } else {
        m_Operation.Fail(m_Error);
    }
    // A callback may add another one (or drop the last reference elsewhere); take them out first.
    auto callbacks = std::move(m_Callbacks);
    m_Callbacks.clear();
    for (auto& callback : callbacks) callback(*this);
}

}  // namespace platform
