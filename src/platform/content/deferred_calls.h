#pragma once
// The calls the content system answers with from its next pump, never inside the request. Catalog reads
// of local files and asset answers share one queue, so they run in the order they were made.
#include <functional>
#include <utility>
#include <vector>

namespace platform {

class DeferredCalls {
public:
    void Post(std::function<void()> call) { m_Calls.push_back(std::move(call)); }
    // Runs what was posted before this call; what those calls post waits for the next one.
    void RunAll() {
        if (m_Calls.empty()) return;
        auto calls = std::move(m_Calls);
        m_Calls.clear();
        for (auto& call : calls) call();
    }

private:
    std::vector<std::function<void()>> m_Calls;
};

}  // namespace platform
