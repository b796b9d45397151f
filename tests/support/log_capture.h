#pragma once
// Collects the engine log's lines (the shell's Logger writes through it too) while it lives, from any thread.
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/log.h"

namespace testsupport {

struct LogLine {
    platform::LogType type;
    std::string message;
    bool operator==(const LogLine&) const = default;
};

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Every line so far, in order.
    std::vector<LogLine> Lines() const;
    // Every message so far, in order, whatever its type.
    std::vector<std::string> Messages() const;
    // Messages of one type, in order.
    std::vector<std::string> Of(platform::LogType type) const;
    // A line of that type with exactly that message.
    bool Has(platform::LogType type, std::string_view message) const;
    // A line of that type whose message starts with prefix.
    bool HasPrefix(platform::LogType type, std::string_view prefix) const;
    // Lines of that type whose message starts with prefix.
    int Count(platform::LogType type, std::string_view prefix) const;
    // Lines (any type) with exactly that message.
    int CountMessage(std::string_view message) const;
    // Index of the first line at or after from with exactly that message, or -1.
    int IndexOf(std::string_view message, std::size_t from = 0) const;
    void Clear();

private:
    mutable std::mutex m_Mutex;
    std::vector<LogLine> m_Lines;
    std::uint64_t m_Hook = 0;
};

}  // namespace testsupport
