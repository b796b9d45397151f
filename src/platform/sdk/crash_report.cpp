/*
 * Turns script errors and fatal signals into .crash files and posts leftover files to a collector.
 * Init picks the folder and uploads what lies there. EnableExceptionHandler, which does nothing
 * before a successful Init, adds a log hook that feeds RecordScriptError and installs
 * OnFatalSignal. The script path works from the shared State, while the signal path uses buffers
 * filled in advance, because a signal handler must not allocate or lock. New reports wait for a
 * later Init to be sent; Reset takes out the hook and restores the former handlers.
 */
#include "platform/sdk/crash_report.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/core/log.h"
#include "platform/http/http_client.h"
#include "platform/settings/settings.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

struct State {
    bool initialized = false;
    bool handlerOn = false;
    std::string appId;
    fs::path dir;
    std::uint64_t hook = 0;
    int counter = 0;
    int uploads = 0;
    bool recording = false;
    std::set<std::string> recorded;  // messages recorded in this run
};

// A script error in a per-frame function repeats every frame: one report per message, and a bound per run.
constexpr std::size_t kMaxScriptReportsPerRun = 50;

State& S() {
    static State state;
    return state;
}

constexpr std::array<int, 5> kFatalSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Prepared before any signal: the handler only copies these and writes.
char g_SignalFile[1024];
char g_SignalPrefix[256];
// The handlers in place before ours (a sanitizer's, the default), given the signal after the file is written.
struct sigaction g_Previous[kFatalSignals.size()];

// Maps a signal to its slot in g_Previous, which is filled in the order of kFatalSignals.
// OnFatalSignal is installed for those signals only, so it does not reach the final return.
std::size_t SignalIndex(int sig) {
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i)
        if (kFatalSignals[i] == sig) return i;
    return 0;
}

// The signal stays blocked while this runs, so the raise at the end takes effect once the handler
// returns, and by then the previous handler is back in place.
void OnFatalSignal(int sig) {
    const int fd = ::open(g_SignalFile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        char digits[16];
        int n = 0;
        int v = sig;
        char rev[16];
        // Digits come out lowest first and are then reversed: 10 gives '0', '1' in rev and "10" in
        // digits. Done by hand because snprintf is not async-signal-safe.
        do {
            rev[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v > 0 && n < 15);
        for (int i = 0; i < n; ++i) digits[i] = rev[n - 1 - i];
        // The three writes join into one JSON object; app id abc and signal 11 give
        // {"app_id":"abc","kind":"signal","signal":11}.
        ssize_t ignored = ::write(fd, g_SignalPrefix, std::strlen(g_SignalPrefix));
        ignored = ::write(fd, digits, static_cast<std::size_t>(n));
        ignored = ::write(fd, "}\n", 2);
        (void)ignored;
        ::fsync(fd);
        ::close(fd);
    }
    // Whoever handled the signal before (or the default action) ends the process as it would have.
    ::sigaction(sig, &g_Previous[SignalIndex(sig)], nullptr);
    ::raise(sig);
}

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void Upload(const std::string& url) {
    std::error_code ec;
    std::vector<fs::path> files;
    for (fs::directory_iterator it(S().dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".crash") files.push_back(it->path());
    // By name, so script- files go before signal- files, and within a kind the time stamp decides.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        auto parsed = nlohmann::json::parse(ReadText(file), nullptr, false);
        // A signal file cut short by the end of the process still says that it crashed.
        if (parsed.is_discarded()) parsed = {{"kind", "unreadable"}, {"text", ReadText(file)}};
        parsed["file"] = file.filename().string();
        ++S().uploads;
        auto request = HttpClient::Shared().Post(
            url, parsed.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
            {.headers = {{"Content-Type", "application/json"}}});
        // file is captured by value since the callback outlives the loop. A failed upload leaves
        // the file in place for the next Init.
        request->OnCompleted([file](HttpRequest& r) {
            --S().uploads;
            std::error_code e;
            if (r.Succeeded())
                fs::remove(file, e);
            else
                Log::Warning("CrashReport: upload of " + file.filename().string() + " failed: " + r.Error());
        });
    }
}

// Exceptions count whatever their text; plain errors count only when they begin with one of the
// two Lua prefixes, as rfind(x, 0) == 0 is a starts-with test.
bool IsScriptError(std::string_view message, LogType type) {
    if (type == LogType::Exception) return true;
    if (type != LogType::Error) return false;
    return message.rfind("LuaSystem", 0) == 0 || message.rfind("[LuaSystem]", 0) == 0;
}

}  // namespace

fs::path CrashReport::CrashDir(const fs::path& persistentDataDir) {
    return persistentDataDir / "Crashes";
}

void CrashReport::Init(const std::string& appId) {
    State& s = S();
    s.appId = appId;
    if (s.initialized) return;
    auto settings = Settings::Current();
    // initialized stays false on this path, so a later Init can try again.
    if (!settings->HasPersistentDataDir()) {
        Log::Error("CrashReport: no persistent data folder; crashes are not recorded");
        return;
    }
    s.dir = CrashDir(settings->PersistentDataDir());
    std::error_code ec;
    fs::create_directories(s.dir, ec);
    s.initialized = true;
    if (auto url = settings->FindString("sdk.crash_report.url"); url && !url->empty()) Upload(*url);
}

bool CrashReport::initialized() {
    return S().initialized;
}

void CrashReport::EnableExceptionHandler() {
    State& s = S();
    if (!s.initialized || s.handlerOn) return;
    s.handlerOn = true;
    s.hook = Log::AddHook([](std::string_view message, std::string_view stack, LogType type) {
        if (IsScriptError(message, type)) RecordScriptError(std::string(message), std::string(stack));
    });
    // Name and prefix must be complete before sigaction installs the handler, since a signal may
    // arrive right after it. The name is fixed here, so its time is that of enabling, not of the
    // crash.
    const std::string file =
        (s.dir / ("signal-" + std::to_string(NowMs()) + "-" + std::to_string(::getpid()) + ".crash"))
            .string();
    std::snprintf(g_SignalFile, sizeof g_SignalFile, "%s", file.c_str());
    std::snprintf(g_SignalPrefix, sizeof g_SignalPrefix,
                  "{\"app_id\":%s,\"kind\":\"signal\",\"signal\":", nlohmann::json(s.appId).dump().c_str());
    struct sigaction action {};
    action.sa_handler = &OnFatalSignal;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i)
        ::sigaction(kFatalSignals[i], &action, &g_Previous[i]);
}

void CrashReport::RecordScriptError(const std::string& message, const std::string& stackTrace) {
    State& s = S();
    // A failure to write below logs an error, which must not record itself again.
    if (!s.initialized || s.recording) return;
    // The insert also marks the message as seen, before the write, so a message whose write fails
    // is not tried again in this run.
    if (s.recorded.size() >= kMaxScriptReportsPerRun || !s.recorded.insert(message).second) return;
    s.recording = true;
    const nlohmann::json crash = {{"app_id", s.appId},
                                  {"kind", "script"},
                                  {"message", message},
                                  {"stack", stackTrace},
                                  {"time_ms", NowMs()}};
    const fs::path file =
        s.dir / ("script-" + std::to_string(NowMs()) + "-" + std::to_string(++s.counter) + ".crash");
    // The name ends in .tmp until the rename, so Upload, which takes .crash files, skips a
    // half-written report.
    const fs::path tmp = file.string() + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary);
        out << crash.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    std::error_code ec;
    fs::rename(tmp, file, ec);
    if (ec) Log::Warning("CrashReport: cannot write " + file.string());
    s.recording = false;
}

int CrashReport::uploadsInFlight() {
    return S().uploads;
}

void CrashReport::Reset() {
    State& s = S();
    if (s.hook) Log::RemoveHook(s.hook);
    // g_Previous holds saved handlers only once EnableExceptionHandler has run, hence the check.
    if (s.handlerOn)
        for (std::size_t i = 0; i < kFatalSignals.size(); ++i)
            ::sigaction(kFatalSignals[i], &g_Previous[i], nullptr);
    s = State{};
}

}  // namespace platform
