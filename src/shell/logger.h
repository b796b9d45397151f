#pragma once
// The shell's log facade and its encrypted log file under <persistent data>/Logs.
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

// The text form of a logged object.
template <class T>
std::string LogText(const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        return value ? "True" : "False";
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        return std::string(std::string_view(value));
    } else if constexpr (std::is_same_v<T, char>) {
        return std::string(1, value);
    } else if constexpr (std::is_arithmetic_v<T>) {
        char text[64];
        const auto result = std::to_chars(text, text + sizeof text, value);
        return std::string(text, result.ptr);
    } else if constexpr (std::is_same_v<T, std::nullptr_t>) {
        return "Null";
    } else {
        std::ostringstream out;
        out << value;
        return out.str();
    }
}

// One argument of a composite format: "{0}", "{1,-8}" (alignment), "{2:D3}", "{3:X}", "{4:F2}".
class LogArg {
public:
    using Value = std::variant<std::string, std::int64_t, std::uint64_t, double, bool>;

    template <class T>
    LogArg(const T& value) : m_Value(Convert(value)) {}  // NOLINT: implicit on purpose

    std::string Format(std::string_view formatSpec) const;

private:
    template <class T>
    static Value Convert(const T& value) {
        if constexpr (std::is_same_v<T, bool>)
            return value;
        else if constexpr (std::is_integral_v<T> && std::is_signed_v<T> && !std::is_same_v<T, char>)
            return static_cast<std::int64_t>(value);
        else if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T>)
            return static_cast<std::uint64_t>(value);
        else if constexpr (std::is_floating_point_v<T>)
            return static_cast<double>(value);
        else
            return LogText(value);
    }

    Value m_Value;
};

// Composite formatting with "{{" and "}}" as literal braces; a malformed or out-of-range placeholder is
// written as it stands instead of throwing.
std::string FormatComposite(std::string_view format, std::initializer_list<LogArg> args);
std::string FormatCompositeList(std::string_view format, std::span<const LogArg> args);

class Logger {
public:
    static constexpr int FILELOG_SAVE_DAYS = 7;
    // Most bytes the log files of one day may hold; further lines of that day are dropped, with one line
    // saying so. 0: no limit.
    static constexpr std::string_view kDayLimitSetting = "log.max_bytes_per_day";
    static constexpr std::int64_t kDefaultDayLimit = 32 * 1024 * 1024;

    // <persistent data folder>/Logs; throws platform::SettingsError when no persistent folder is set.
    static std::filesystem::path FILELOG_DIRECTORY();

    // Purges old files, discards what was buffered, creates "<dir>/yyyy_MM_dd_HH_mm_ss.log" and subscribes
    // to the engine log. On failure it reports through the engine log and the process runs without a file.
    static void Open();
    // Flushes, closes the file and unsubscribes.
    static void Close();

    template <class T>
    static void Debug(const T& message) {
        DebugText(LogText(message));
    }
    template <class... A>
    static void DebugFormat(std::string_view format, const A&... args) {
        DebugText(FormatComposite(format, {LogArg(args)...}));
    }
    template <class T>
    static void Info(const T& message) {
        InfoText(LogText(message));
    }
    template <class... A>
    static void InfoFormat(std::string_view format, const A&... args) {
        InfoText(FormatComposite(format, {LogArg(args)...}));
    }
    template <class T>
    static void Warning(const T& message) {
        WarningText(LogText(message));
    }
    template <class... A>
    static void WarningFormat(std::string_view format, const A&... args) {
        WarningText(FormatComposite(format, {LogArg(args)...}));
    }
    template <class T>
    static void Error(const T& message) {
        ErrorText(LogText(message));
    }
    template <class... A>
    static void ErrorFormat(std::string_view format, const A&... args) {
        ErrorText(FormatComposite(format, {LogArg(args)...}));
    }

    static void DebugText(std::string_view message);
    static void InfoText(std::string_view message);
    static void WarningText(std::string_view message);
    static void ErrorText(std::string_view message);

    static bool IsOpen();
    // Path of the open log file; empty when closed.
    static std::filesystem::path CurrentFilePath();
};
