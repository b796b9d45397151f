/*
 * Records log messages through a hook for as long as the object lives, and answers questions about
 * them. The hook and the readers share one mutex; the queries take a copy of the lines under it
 * and then search that copy without holding the lock, so logging can go on meanwhile.
 */
#include "support/log_capture.h"

namespace testsupport {

LogCapture::LogCapture() {
    m_Hook =
        platform::Log::AddHook([this](std::string_view message, std::string_view, platform::LogType type) {
            std::lock_guard lock(m_Mutex);
            // The view is borrowed from the caller, so the text is copied.
            m_Lines.push_back({type, std::string(message)});
        });
}

LogCapture::~LogCapture() {
    // The hook captures this object, so it is removed before the members are destroyed.
    platform::Log::RemoveHook(m_Hook);
}

std::vector<LogLine> LogCapture::Lines() const {
    std::lock_guard lock(m_Mutex);
    return m_Lines;
}

std::vector<std::string> LogCapture::Messages() const {
    std::vector<std::string> out;
    for (const LogLine& l : Lines()) out.push_back(l.message);
    return out;
}

std::vector<std::string> LogCapture::Of(platform::LogType type) const {
    std::vector<std::string> out;
    for (const LogLine& l : Lines())
        if (l.type == type) out.push_back(l.message);
    return out;
}

bool LogCapture::Has(platform::LogType type, std::string_view message) const {
    for (const LogLine& l : Lines())
        if (l.type == type && l.message == message) return true;
    return false;
}

bool LogCapture::HasPrefix(platform::LogType type, std::string_view prefix) const {
    return Count(type, prefix) > 0;
}

// A message shorter than the prefix does not match, and an empty prefix counts all lines of the
// type.
int LogCapture::Count(platform::LogType type, std::string_view prefix) const {
    int n = 0;
    for (const LogLine& l : Lines())
        if (l.type == type && std::string_view(l.message).substr(0, prefix.size()) == prefix) ++n;
    return n;
}

int LogCapture::CountMessage(std::string_view message) const {
    int n = 0;
    for (const LogLine& l : Lines()) n += l.message == message;
    return n;
}

// Passing the previous result plus one finds the next occurrence; a start past the end gives -1.
int LogCapture::IndexOf(std::string_view message, std::size_t from) const {
    const std::vector<LogLine> lines = Lines();
    for (std::size_t i = from; i < lines.size(); ++i)
        if (lines[i].message == message) return static_cast<int>(i);
    return -1;
}

void LogCapture::Clear() {
    std::lock_guard lock(m_Mutex);
    m_Lines.clear();
}

}  // namespace testsupport
