/*
 * Hooks into the engine log for as long as the object lives and keeps what arrives in `lines`, in
 * order, so that a test can search it afterwards by exact text, by prefix, by type or by position.
 * The constructor and destructor pair up the hook's registration and removal.
 */
#pragma once
// Collects the engine log's lines (the shell's Logger writes through it too) while it lives.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/log.h"

namespace content_shell_test {

class LogCapture {
public:
    struct Line {
        platform::LogType type;
        std::string message;
    };
    LogCapture() {
        m_Hook = platform::Log::AddHook(
            [this](std::string_view message, std::string_view, platform::LogType type) {
                lines.push_back({type, std::string(message)});
            });
    }
    ~LogCapture() { platform::Log::RemoveHook(m_Hook); }
    // The hook holds `this`, so a copy would record nothing itself and would remove the same hook
    // a second time.
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    bool Has(platform::LogType type, std::string_view text) const {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const Line& l) { return l.type == type && l.message == text; });
    }
    bool HasPrefix(platform::LogType type, std::string_view prefix) const {
        return std::any_of(lines.begin(), lines.end(), [&](const Line& l) {
            // `substr` clamps to the message's length, so a message shorter than the prefix
            // compares unequal instead of throwing.
            return l.type == type && std::string_view(l.message).substr(0, prefix.size()) == prefix;
        });
    }
    // Messages of one type, in order.
    std::vector<std::string> Of(platform::LogType type) const {
        std::vector<std::string> out;
        for (const Line& l : lines)
            if (l.type == type) out.push_back(l.message);
        return out;
    }
    // Index of the first line with that message, or -1.
    int IndexOf(std::string_view text, std::size_t from = 0) const {
        // Any type matches here, and a `from` past the end gives -1.
        for (std::size_t i = from; i < lines.size(); ++i)
            if (lines[i].message == text) return static_cast<int>(i);
        return -1;
    }

    std::vector<Line> lines;

private:
    std::uint64_t m_Hook = 0;
};

}  // namespace content_shell_test
