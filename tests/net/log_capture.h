/*
 * Hooks into the platform log on construction and unhooks on destruction, storing each line with
 * its type in between. One mutex guards the stored lines, since the hook may run on a logging
 * thread while a test is querying.
 */
#pragma once
// Collects engine log lines for the lifetime of the object (any thread).
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/log.h"

class LogCapture {
public:
    LogCapture() {
        // The hook captures this. The mutex member makes the class non-copyable, so that pointer
        // cannot end up shared with a copy.
        m_Id = platform::Log::AddHook(
            [this](std::string_view message, std::string_view, platform::LogType type) {
                std::lock_guard lock(m_Mutex);
                m_Lines.push_back({type, std::string(message)});
            });
    }
    ~LogCapture() { platform::Log::RemoveHook(m_Id); }

    // True when a line of that type starts with prefix.
    bool Has(platform::LogType type, const std::string& prefix) const { return Count(type, prefix) > 0; }
    int Count(platform::LogType type, const std::string& prefix) const {
        std::lock_guard lock(m_Mutex);
        int n = 0;
        for (const auto& l : m_Lines)
            if (l.type == type && l.text.rfind(prefix, 0) == 0) ++n;
        return n;
    }
    std::vector<std::string> Lines() const {
        std::lock_guard lock(m_Mutex);
        std::vector<std::string> out;
        for (const auto& l : m_Lines) out.push_back(l.text);
        return out;
    }

private:
    struct Line {
        platform::LogType type;
        std::string text;
    };
    // Mutable so that the const queries can lock it.
    mutable std::mutex m_Mutex;
    std::vector<Line> m_Lines;
    std::uint64_t m_Id = 0;
};
