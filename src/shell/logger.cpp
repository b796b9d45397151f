/*
 * Formats messages with numbered placeholders, passes them to the engine log and keeps an
 * encrypted copy of all but debug lines in a dated file. Warnings and errors reach the file
 * through OnEngineLog(), the hook that Open() subscribes; info lines go straight into the shared
 * buffer, and the hook flushes that buffer whenever it handles a message that is not a repeat. One
 * mutex guards the buffer, the file and the repeat and day counters. Calls into the engine log are
 * made with that mutex released, because the hook takes it again.
 */
#include "shell/logger.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/private_file.h"
#include "platform/crypto/crypto.h"
#include "platform/reflect/type_builder.h"
#include "platform/settings/settings.h"
#include "shell/app_config.h"

// ---- composite formatting ----

namespace {

// The sign is added after the zero padding, so the width counts digits only: -5 with "D3" gives
// "-005".
std::string FormatInteger(std::uint64_t magnitude, bool negative, char kind, int width) {
    // A 64-bit value needs at most 20 decimal digits, so the conversion cannot run out of room and
    // its error code is not looked at.
    char digits[32];
    const int base = (kind == 'X' || kind == 'x') ? 16 : 10;
    auto result = std::to_chars(digits, digits + sizeof digits, magnitude, base);
    std::string text(digits, result.ptr);
    if (kind == 'X')
        for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
    return negative ? "-" + text : text;
}

std::string FormatFixed(double value, int decimals) {
    // The largest double has 309 digits before the point; with a sign, the point and the 99
    // decimals that ParseCount() allows, that is 410 characters.
    char text[512];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc{}) return LogText(value);
    return std::string(text, result.ptr);
}

// The whole text has to be a number: "8x", "100" and an empty text all give nullopt. The cap of 99
// also bounds the buffer needed in FormatFixed().
std::optional<int> ParseCount(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    int n = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (ec != std::errc{} || end != digits.data() + digits.size() || n > 99) return std::nullopt;
    return n;
}

}  // namespace

// A format that does not suit the stored type, or whose precision cannot be parsed, falls back to
// the plain text form: "D3" on 1.5 gives "1.5".
std::string LogArg::Format(std::string_view formatSpec) const {
    const char kind = formatSpec.empty() ? '\0' : formatSpec.front();
    int width = -1;  // the precision digits after the kind letter; -1 when none are given
    if (formatSpec.size() > 1) {
        const auto parsed = ParseCount(formatSpec.substr(1));
        if (!parsed) return std::visit([](const auto& v) { return LogText(v); }, m_Value);
        width = *parsed;
    }
    // The default depends on the kind: "D" pads to nothing, while "F" means two decimals, so 3
    // becomes "3.00".
    const auto count = [width](int fallback) { return width < 0 ? fallback : width; };

    if (const auto* i = std::get_if<std::int64_t>(&m_Value)) {
        const bool negative = *i < 0;
        // Negated in unsigned arithmetic, because the smallest int64 has no positive counterpart
        // and negating it as a signed value would overflow.
        const auto magnitude = negative ? static_cast<std::uint64_t>(0) - static_cast<std::uint64_t>(*i)
                                        : static_cast<std::uint64_t>(*i);
        switch (kind) {
            case 'D':
            case 'd':
                return FormatInteger(magnitude, negative, kind, count(0));
            case 'X':
            case 'x':
                // Hexadecimal shows the 64-bit two's complement pattern without a sign. Narrower
                // signed integers were widened by LogArg, so an int of -1 prints as sixteen F
                // digits.
                return FormatInteger(static_cast<std::uint64_t>(*i), false, kind, count(0));
            case 'F':
            case 'f':
                return FormatFixed(static_cast<double>(*i), count(2));
            default:
                break;
        }
    } else if (const auto* u = std::get_if<std::uint64_t>(&m_Value)) {
        switch (kind) {
            case 'D':
            case 'd':
            case 'X':
            case 'x':
                return FormatInteger(*u, false, kind, count(0));
            case 'F':
            case 'f':
                return FormatFixed(static_cast<double>(*u), count(2));
            default:
                break;
        }
    } else if (const auto* d = std::get_if<double>(&m_Value)) {
        if (kind == 'F' || kind == 'f') return FormatFixed(*d, count(2));
    }
    return std::visit([](const auto& v) { return LogText(v); }, m_Value);
}

std::string FormatComposite(std::string_view format, std::initializer_list<LogArg> args) {
    return FormatCompositeList(format, std::span<const LogArg>(args.begin(), args.size()));
}

// Copies plain text and replaces each placeholder in one pass from left to right. Inserted text is
// not scanned again, so braces inside an argument stay as they are.
std::string FormatCompositeList(std::string_view format, std::span<const LogArg> args) {
    std::string out;
    out.reserve(format.size() + 16 * args.size());
    std::size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        if (c == '}') {
            out += '}';
            // A doubled brace is consumed as a pair, a lone one by itself; both write a single
            // brace.
            i += (i + 1 < format.size() && format[i + 1] == '}') ? 2 : 1;
            continue;
        }
        if (c != '{') {
            out += c;
            ++i;
            continue;
        }
        // Tested before the search for a closing brace, so that "{{0}}" comes out as "{0}" and is
        // not taken for a placeholder.
        if (i + 1 < format.size() && format[i + 1] == '{') {
            out += '{';
            i += 2;
            continue;
        }
        const auto close = format.find('}', i);
        // With no closing brace left, the rest of the format is copied unchanged and the loop
        // ends.
        if (close == std::string_view::npos) {
            out.append(format.substr(i));
            break;
        }
        const auto inside = format.substr(i + 1, close - i - 1);
        // The colon is split off first, so a comma after it belongs to the format. "{1,-8:D3}"
        // gives the head "1,-8" and the format "D3", then index 1, width 8 and left alignment.
        const auto colon = inside.find(':');
        const auto head = inside.substr(0, colon);
        const auto formatSpec =
            colon == std::string_view::npos ? std::string_view{} : inside.substr(colon + 1);
        const auto comma = head.find(',');
        const auto index = ParseCount(head.substr(0, comma));
        // Zero stands for no alignment given; nullopt, after a failed parse, marks the placeholder
        // as malformed.
        std::optional<int> align = 0;
        bool left = false;
        if (comma != std::string_view::npos) {
            auto a = head.substr(comma + 1);
            if (!a.empty() && a.front() == '-') {
                left = true;
                a.remove_prefix(1);
            }
            align = ParseCount(a);
        }
        if (!index || !align || static_cast<std::size_t>(*index) >= args.size()) {
            out.append(format.substr(i, close - i + 1));
        } else {
            auto text = (args.begin() + *index)->Format(formatSpec);
            // Text longer than the width is not cut. "abc" at width 5 gets two spaces. The length
            // is in bytes, so a multi-byte character counts more than once.
            const auto pad = static_cast<std::size_t>(*align) > text.size() ? *align - text.size() : 0;
            if (!left) out.append(pad, ' ');
            out += text;
            if (left) out.append(pad, ' ');
        }
        i = close + 1;
    }
    return out;
}

// ---- the log file ----

namespace {

namespace fs = std::filesystem;
using platform::LogType;

struct FileClose {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Buffer, writer and encryptor are shared by every logging thread: one mutex guards them all.
struct State {
    std::mutex mutex;
    std::string buffer;  // collects lines until the next flush; cleared, never shrunk
    std::unique_ptr<std::FILE, FileClose> file;
    fs::path path;
    std::string password;
    // Created by the first Open() and kept for later ones. Flush() uses it without a check,
    // relying on it being set whenever `file` is.
    std::optional<platform::crypto::PasswordEncryptor> encryptor;
    platform::crypto::Bytes record;
    // Zero means not subscribed to the engine log.
    std::uint64_t hookId = 0;
    bool discard = false;  // set when opening or writing failed: there is nowhere for lines to go

    // A flood of one problem (a frame the plug-in cannot decode, thousands of times) is one line and a
    // count, not thousands of lines with a backtrace each.
    std::string lastLevel, lastMessage;
    std::uint64_t repeats = 0;

    // Bytes written to the files of one day, capped so that nothing can fill the player's storage.
    std::uint64_t dayLimit = 0;  // 0: no limit
    std::uint64_t dayBytes = 0;
    std::string day;  // "%Y_%m_%d" of dayBytes
    bool dayFull = false;

    State() { buffer.reserve(2048); }
    ~State();
};

// Engine-log hooks may still run while statics are destroyed at exit (a process that never called Close);
// this flag, trivially destructible, keeps them away from the destroyed state.
std::atomic<bool> g_StateGone{false};

State& S() {
    // Built on first use, so logging from another static's initialiser finds it ready.
    static State state;
    return state;
}

State::~State() {
    // A destructor's body runs before the members are destroyed, so the flag is up while the mutex
    // still exists.
    g_StateGone.store(true);
}

// Expects 0 to 99, always giving two digits: 7 becomes "07".
void Append2(std::string& out, int v) {
    out += static_cast<char>('0' + v / 10);
    out += static_cast<char>('0' + v % 10);
}

// "[HH:mm:ss:fff]" in local time.
void AppendClock(std::string& out) {
    const auto now = std::chrono::system_clock::now();
    const auto t = std::chrono::system_clock::to_time_t(now);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    // localtime() would return a static result shared by all threads; this form fills the caller's
    // own.
    localtime_r(&t, &local);
    out += '[';
    Append2(out, local.tm_hour);
    out += ':';
    Append2(out, local.tm_min);
    out += ':';
    Append2(out, local.tm_sec);
    out += ':';
    // Milliseconds take three digits: 45 gives '0' here and "45" from Append2().
    out += static_cast<char>('0' + ms / 100);
    Append2(out, static_cast<int>(ms % 100));
    out += ']';
}

// Leaves the repeat tracking alone, so the logger's own notices neither count as repeats nor end a
// run.
void AppendRaw(State& s, std::string_view level, std::string_view message) {
    AppendClock(s.buffer);
    s.buffer += '[';
    s.buffer += level;
    s.buffer += ']';
    s.buffer += message;
    s.buffer += "\t\n";
}

// Caller holds the lock. The count of identical lines that were held back, as one line.
void AppendRepeats(State& s) {
    if (s.repeats == 0) return;
    AppendRaw(s, s.lastLevel, "repeated " + std::to_string(s.repeats) + " times");
    s.repeats = 0;
}

// Caller holds the lock.
void AppendLine(State& s, std::string_view level, std::string_view message, const std::string_view* stack) {
    if (s.discard) return;
    if (level != "INFO") {
        // The stack trace is not compared. Three equal warnings followed by another one give the
        // first warning, "repeated 2 times", then the new line.
        if (level == s.lastLevel && message == s.lastMessage) {
            ++s.repeats;
            return;
        }
        AppendRepeats(s);
        s.lastLevel = level;
        s.lastMessage = message;
    } else {
        // An info line is never held back, and it ends a run: the same warning after it is written
        // in full again.
        AppendRepeats(s);
        s.lastLevel.clear();
        s.lastMessage.clear();
    }
    AppendClock(s.buffer);
    s.buffer += '[';
    s.buffer += level;
    s.buffer += ']';
    s.buffer += message;
    s.buffer += "\t\n";
    if (stack) {
        s.buffer += *stack;
        s.buffer += "\t\n";
    }
}

// The pattern must match the start of what FileName() produces, since BytesOfDay() finds a day's
// files by this prefix.
std::string Today() {
    const auto t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char day[16];
    std::strftime(day, sizeof day, "%Y_%m_%d", &local);
    return day;
}

// Caller holds the lock. Whether the buffer may go to the file under the day's limit; the first line over
// it is replaced by one saying that the rest of the day is dropped.
bool WithinDayLimit(State& s) {
    if (s.dayLimit == 0) return true;
    const std::string today = Today();
    // The count starts over when the local date changes, although the same file stays open.
    if (today != s.day) {
        s.day = today;
        s.dayBytes = 0;
        s.dayFull = false;
    }
    // A record is the plain text plus at most one block of padding and the 16-byte IV.
    if (!s.dayFull && s.dayBytes + s.buffer.size() + 32 <= s.dayLimit) return true;
    // Emptied in both cases below, so dropped lines do not pile up in memory. For example, with a
    // limit of 1000 and 900 bytes used, a buffer of 68 bytes still fits and one of 69 ends the
    // day.
    s.buffer.clear();
    if (s.dayFull) return false;
    s.dayFull = true;
    AppendRaw(s, "WARNING",
              "Logger: the log files of today reached " + std::to_string(s.dayLimit) +
                  " bytes; further lines of today are dropped");
    // Lets Flush() write the notice, which is not measured against the limit itself.
    return true;
}

// Caller holds the lock. Returns an error text when the file could not be written (the file is then dropped).
std::string Flush(State& s) {
    // Without a file the buffer is left as it is; Open() clears it before it starts a new file.
    if (!s.file || s.buffer.empty()) return {};
    if (!WithinDayLimit(s)) return {};
    std::string failure;
    try {
        s.record.clear();
        s.encryptor->Encrypt(platform::crypto::AsBytes(s.buffer), s.password, s.record);
        s.dayBytes += s.record.size();
        // Flushing each record hands it to the system, so it survives a crash of this process, and
        // brings up write errors that fwrite had only buffered.
        if (std::fwrite(s.record.data(), 1, s.record.size(), s.file.get()) != s.record.size() ||
            std::fflush(s.file.get()) != 0)
            failure = "Logger: cannot write " + s.path.string() + "; file log stopped";
    } catch (const std::exception& e) {
        failure = std::string("Logger: cannot encrypt a record (") + e.what() + "); file log stopped";
    }
    s.buffer.clear();
    if (!failure.empty()) {
        s.file.reset();
        // From here on AppendLine() ignores new lines, until Open() or Close() resets the flag.
        s.discard = true;
    }
    return failure;
}

// The words must equal those OnEngineLog() passes to AppendLine(), since both are compared with
// lastLevel. Null marks a plain message, which the hook does not append.
const char* LevelWord(LogType type) {
    switch (type) {
        case LogType::Error:
            return "ERROR";
        case LogType::Assert:
            return "ASSERT";
        case LogType::Warning:
            return "WARNING";
        case LogType::Exception:
            return "EXCEPTION";
        default:
            return nullptr;
    }
}

void OnEngineLog(std::string_view message, std::string_view stackTrace, LogType type) {
    if (g_StateGone.load(std::memory_order_relaxed)) return;
    if (const char* level = LevelWord(type)) {
        // A repeat is only counted: no stack trace is captured for it, which is most of a flood's cost.
        auto& s = S();
        std::lock_guard lock(s.mutex);
        if (!s.discard && s.lastLevel == level && s.lastMessage == message) {
            // Returns without a flush; the count is written when another line ends the run or when
            // Close() is called.
            ++s.repeats;
            return;
        }
    }
    const bool withStack = type == LogType::Error || type == LogType::Assert || type == LogType::Exception;
    // Declared out here because `stackTrace` becomes a view into it and is read further down.
    std::string captured;
    if (withStack && stackTrace.empty()) {
        captured = platform::Log::CaptureStackTrace(3);
        stackTrace = captured;
    }
    auto& s = S();
    std::string failure;
    {
        // The lock was released while the stack was captured, so another thread may have logged
        // the same message meanwhile; AppendLine() therefore makes the repeat check again.
        std::lock_guard lock(s.mutex);
        switch (type) {
            case LogType::Error:
                AppendLine(s, "ERROR", message, &stackTrace);
                break;
            case LogType::Assert:
                AppendLine(s, "ASSERT", message, &stackTrace);
                break;
            case LogType::Warning:
                AppendLine(s, "WARNING", message, nullptr);
                break;
            case LogType::Exception:
                AppendLine(s, "EXCEPTION", message, &stackTrace);
                break;
            // Plain messages add nothing, as InfoText() has already buffered its own line, but the
            // flush below still runs and writes that line out.
            default:
                break;
        }
        failure = Flush(s);
    }
    // This runs the hook once more. It ends there, because the file is gone and `discard` is set,
    // so the nested call has nothing to write and no failure to report.
    if (!failure.empty()) platform::Log::Error(failure);
}

std::string FileName(std::chrono::system_clock::time_point when) {
    const auto t = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&t, &local);
    char name[64];
    std::strftime(name, sizeof name, "%Y_%m_%d_%H_%M_%S.log", &local);
    return name;
}

// Errors are collected in codes, so a file that cannot be examined is skipped and does not keep
// Open() from creating the log.
void PurgeOld(const fs::path& dir) {
    const auto now = fs::file_time_type::clock::now();
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fileEc;
        if (!it->is_regular_file(fileEc)) continue;
        const auto written = it->last_write_time(fileEc);
        if (fileEc) continue;
        // Whole days, rounded down: 167 hours count as 6 and the file stays, 168 count as 7 and it
        // goes.
        const auto days = std::chrono::duration_cast<std::chrono::hours>(now - written).count() / 24;
        if (days >= Logger::FILELOG_SAVE_DAYS) fs::remove(it->path(), fileEc);
    }
}

// What the log files of one day ("%Y_%m_%d" starts their names) already hold.
std::uint64_t BytesOfDay(const fs::path& dir, const std::string& day) {
    std::uint64_t total = 0;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fileEc;
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        if (it->is_regular_file(fileEc) && it->path().filename().string().rfind(day, 0) == 0)
            total += it->file_size(fileEc);
    }
    return total;
}

}  // namespace

fs::path Logger::FILELOG_DIRECTORY() {
    return platform::Settings::Current()->PersistentDataDir() / "Logs";
}

void Logger::Open() {
    auto& s = S();
    std::string failure;
    bool subscribe = false;
    {
        std::lock_guard lock(s.mutex);
        Flush(s);  // a second Open ends the previous file properly
        s.file.reset();
        s.path.clear();
        s.buffer.clear();
        s.discard = false;
        try {
            const auto dir = FILELOG_DIRECTORY();
            s.password = AppConfig::SECRET_KEY();
            if (!s.encryptor) s.encryptor.emplace();
            std::error_code ec;
            // A folder that already exists is not an error here.
            fs::create_directories(dir, ec);
            if (ec) throw std::runtime_error("cannot create " + dir.string() + ": " + ec.message());
            PurgeOld(dir);
            // A negative setting becomes 0, which means no limit; cast directly, it would turn
            // into a huge number.
            s.dayLimit = static_cast<std::uint64_t>(std::max<std::int64_t>(
                0,
                platform::Settings::Current()->GetInt(Logger::kDayLimitSetting, Logger::kDefaultDayLimit)));
            s.day = Today();
            // Counting what earlier runs left makes the limit hold for the day and not for each
            // run.
            s.dayBytes = BytesOfDay(dir, s.day);
            s.dayFull = false;
            s.repeats = 0;
            s.lastLevel.clear();
            s.lastMessage.clear();
            const auto path = dir / FileName(std::chrono::system_clock::now());
            s.file.reset(platform::OpenPrivateFile(path, false));
            if (!s.file) throw std::runtime_error("cannot create " + path.string());
            // Set only once the file is open, so a failed Open() leaves the path empty.
            s.path = path;
        } catch (const std::exception& e) {
            failure = std::string("Logger: no log file: ") + e.what();
            s.password.clear();
            s.discard = true;
        }
        // True only while no hook is registered, so a second Open() does not subscribe twice. The
        // hook is added even when the file could not be created.
        subscribe = s.hookId == 0;
    }
    if (subscribe) {
        // Added with the mutex released, since the hook needs it and may run on another thread as
        // soon as it is registered.
        const auto id = platform::Log::AddHook(&OnEngineLog);
        std::lock_guard lock(s.mutex);
        s.hookId = id;
    }
    if (!failure.empty()) platform::Log::Error(failure);
}

void Logger::Close() {
    auto& s = S();
    std::string failure;
    std::uint64_t hook = 0;
    {
        std::lock_guard lock(s.mutex);
        // Has to come before the flush, or the count of a run still going on would miss the file.
        AppendRepeats(s);
        failure = Flush(s);
        s.file.reset();
        s.path.clear();
        s.password.clear();
        s.discard = false;
        // Taking the id out under the lock lets only one of two concurrent Close() calls remove
        // the hook.
        hook = std::exchange(s.hookId, 0);
    }
    if (hook) platform::Log::RemoveHook(hook);
    if (!failure.empty()) platform::Log::Error(failure);
}

// Not written to the file: the hook sees a plain message and appends nothing.
void Logger::DebugText(std::string_view message) {
    platform::Log::Write(LogType::Log, message);
}

void Logger::InfoText(std::string_view message) {
    if (!g_StateGone.load(std::memory_order_relaxed)) {
        auto& s = S();
        std::lock_guard lock(s.mutex);
        // Buffered before the engine log is called, so that the hook run by that call can flush
        // the line. In the other order it would wait for the next message.
        AppendLine(s, "INFO", message, nullptr);
    }
    platform::Log::Write(LogType::Log, message);
}

void Logger::WarningText(std::string_view message) {
    // The hook is what puts this line in the file, so the file gets it only while Open()'s
    // subscription lasts.
    platform::Log::Write(LogType::Warning, message);
}

void Logger::ErrorText(std::string_view message) {
    // With a trace supplied, OnEngineLog() does not capture one of its own.
    platform::Log::Write(LogType::Error, message, platform::Log::CaptureStackTrace(2));
}

bool Logger::IsOpen() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    return s.file != nullptr;
}

fs::path Logger::CurrentFilePath() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    return s.file ? s.path : fs::path{};
}

// ---- what scripts see ----

namespace {

// A script's value as the composite formatter takes it: numbers stay numbers (so "{0:F2}" works), texts
// and everything else are their text.
LogArg ScriptArg(const platform::Value& v) {
    switch (v.kind()) {
        case platform::ValueKind::Bool:
            return LogArg(v.AsBool());
        case platform::ValueKind::Int:
            return LogArg(v.AsInt());
        case platform::ValueKind::Float:
            return LogArg(v.AsFloat());
        case platform::ValueKind::String:
            return LogArg(v.AsString());
        case platform::ValueKind::Nil:
            return LogArg(std::string("Null"));
        default:
            return LogArg(v.ToString());
    }
}

std::string ScriptText(std::span<const platform::Value> args) {
    // Arguments after the first are ignored, and none at all gives an empty line.
    return args.empty() ? std::string() : ScriptArg(args[0]).Format({});
}

// "{0} of {1}" with the arguments after the format, as many as the script gives.
std::string ScriptFormat(std::span<const platform::Value> args) {
    if (args.empty()) return {};
    const std::string format = ScriptArg(args[0]).Format({});
    std::vector<LogArg> rest;
    // The format is taken off the front, so "{0}" refers to the script's second argument.
    for (std::size_t i = 1; i < args.size(); ++i) rest.push_back(ScriptArg(args[i]));
    return FormatCompositeList(format, rest);
}

}  // namespace

void RegisterLoggerTypes() {
    using platform::Value;
    auto b = platform::Register<Logger>("Logger");
    b.Static().Doc("The log: information lines go to the encrypted log file, every level to the engine log.");
    const struct {
        const char* name;
        void (*write)(std::string_view);
        bool format;
    } ops[] = {
        {"Debug", &Logger::DebugText, false},          {"Info", &Logger::InfoText, false},
        {"Warning", &Logger::WarningText, false},      {"Error", &Logger::ErrorText, false},
        {"DebugFormat", &Logger::DebugText, true},     {"InfoFormat", &Logger::InfoText, true},
        {"WarningFormat", &Logger::WarningText, true}, {"ErrorFormat", &Logger::ErrorText, true},
    };
    for (const auto& op : ops) {
        // Copied for the lambdas to capture: `op` refers to a table that is gone once this
        // function returns, while the registered methods are called later.
        const auto write = op.write;
        if (op.format)
            b.RawMethod(
                op.name,
                [write](void*, std::span<const Value> args) {
                    write(ScriptFormat(args));
                    return Value();
                },
                {{"format"}, {"args", Value()}}, true);
        else
            b.RawMethod(
                op.name,
                [write](void*, std::span<const Value> args) {
                    write(ScriptText(args));
                    return Value();
                },
                {{"message"}}, true);
    }
}
