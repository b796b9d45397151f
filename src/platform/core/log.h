#pragma once
// Engine log: levels, a message hook that runs on whichever thread logged, and a console sink.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace platform {

enum class LogType : int { Log = 0, Warning = 1, Error = 2, Assert = 3, Exception = 4 };

const char* LogTypeName(LogType type);

class Log {
public:
    // Called with (message, stack trace, type) on the logging thread.
    using Hook = std::function<void(std::string_view message, std::string_view stackTrace, LogType type)>;

    static void Write(LogType type, std::string_view message, std::string_view stackTrace = {});
    static void Info(std::string_view message) { Write(LogType::Log, message); }
    static void Warning(std::string_view message) { Write(LogType::Warning, message); }
    static void Error(std::string_view message) { Write(LogType::Error, message); }
    static void Exception(std::string_view message, std::string_view stackTrace) {
        Write(LogType::Exception, message, stackTrace);
    }

    // Hooks are identified by the id returned here; removing an unknown id is a no-op. RemoveHook returns
    // once no other thread is inside the hook, and no call of it starts after that.
    static std::uint64_t AddHook(Hook hook);
    static void RemoveHook(std::uint64_t id);

    // Console sink (stderr): prints messages at or above the level; LogType::Exception+1 silences it.
    static void SetConsoleLevel(int minLevel);
    static int ConsoleLevel();

    // A short stack trace of the caller, for error lines (best effort; may be empty).
    static std::string CaptureStackTrace(int skip = 1);
};

}  // namespace platform
