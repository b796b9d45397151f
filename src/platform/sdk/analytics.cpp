/*
 * Keeps analytics events as small files on disk and posts them in batches. Track writes one event
 * file and appends its path to the queue in the shared State. Pump, run by the world's frame hook,
 * calls Flush when a batch is full or due. Flush moves paths out of the queue into one request,
 * whose completion callback deletes the files or puts the paths back. Start has to succeed first,
 * because it fills the folder, limits and ids the others read.
 */
#include "platform/sdk/analytics.h"

#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <deque>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/http/http_client.h"
#include "platform/settings/settings.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

struct State {
    bool started = false;
    std::string appKey;
    std::string channel;
    fs::path dir;
    std::string url;
    std::size_t batch = 20;
    std::size_t maxEvents = 1000;
    double flushSeconds = 2.0;
    // Far in the past, so the first Pump with events finds the flush interval already over.
    double lastFlush = -1e9;
    std::string installId;
    std::string runId;
    std::uint64_t counter = 0;
    std::deque<fs::path> queue;  // oldest first
    // Non-null while a request runs, and the gate that keeps sending to one batch at a time. The
    // paths of that batch are out of queue meanwhile, so DropOldest cannot delete files being
    // sent.
    std::shared_ptr<HttpRequest> inFlight;
    World* world = nullptr;
    World::HookId hook = 0;
};

State& S() {
    static State state;
    return state;
}

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string RandomHex(std::size_t bytes) {
    std::random_device rd;
    std::string out;
    static const char* digits = "0123456789abcdef";
    for (std::size_t i = 0; i < bytes; ++i) {
        // One byte becomes two digits: 0xaf gives 10 and 15, so 'a' then 'f'. RandomHex(16) is
        // therefore 32 characters long, the length OpenQueue checks.
        const unsigned v = rd() & 0xffu;
        out += digits[v >> 4];
        out += digits[v & 15];
    }
    return out;
}

// Temporary file, fsync, rename: the name appears only with the whole content behind it.
bool WriteAtomically(const fs::path& file, const std::string& text) {
    const fs::path tmp = file.string() + ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    std::size_t done = 0;
    // write may take fewer bytes than asked, so the loop goes on from done; an error ends it with
    // done short of the size, which counts as failure.
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    // fsync comes before the rename, or a power loss could leave the final name on a file whose
    // data never reached the disk.
    const bool ok = done == text.size() && ::fsync(fd) == 0;
    ::close(fd);
    std::error_code ec;
    if (ok) fs::rename(tmp, file, ec);
    if (!ok || ec) {
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void DropOldest() {
    State& s = S();
    if (s.queue.size() <= s.maxEvents) return;
    const std::size_t drop = s.queue.size() - s.maxEvents;
    std::error_code ec;
    for (std::size_t i = 0; i < drop; ++i) {
        fs::remove(s.queue.front(), ec);
        s.queue.pop_front();
    }
    Log::Warning("Analytics: queue full, dropped " + std::to_string(drop) + " oldest events");
}

void OpenQueue() {
    State& s = S();
    s.queue.clear();
    std::error_code ec;
    fs::create_directories(s.dir, ec);
    std::vector<fs::path> files;
    // increment(ec) sets ec anew, so a failed remove of a .tmp file does not end the scan; a
    // folder that cannot be opened gives an empty queue.
    for (fs::directory_iterator it(s.dir, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        if (p.extension() == ".tmp") {
            fs::remove(p, ec);  // a write cut short by a kill: the event was never queued
            continue;
        }
        if (p.extension() == ".event") files.push_back(p);
    }
    std::sort(files.begin(), files.end());
    s.queue.assign(files.begin(), files.end());
    const fs::path idFile = s.dir / "install_id";
    s.installId = ReadText(idFile);
    // A missing file reads as empty text and fails the length check, so the first run creates the
    // id here and later runs read it back.
    if (s.installId.size() != 32) {
        s.installId = RandomHex(16);
        if (!WriteAtomically(idFile, s.installId)) Log::Warning("Analytics: cannot write " + idFile.string());
    }
    s.runId = std::to_string(NowMs()) + RandomHex(4);
    DropOldest();
}

void Pump() {
    State& s = S();
    if (s.inFlight || s.queue.empty() || s.url.empty()) return;
    const double now = Time::realtimeSinceStartup();
    // With a batch of 20 and 2 seconds, 5 events wait until 2 seconds after the last flush, while
    // 20 go without waiting.
    if (s.queue.size() < s.batch && now - s.lastFlush < s.flushSeconds) return;
    Analytics::Flush();
}

}  // namespace

fs::path Analytics::QueueDir(const fs::path& persistentDataDir) {
    return persistentDataDir / "Analytics";
}

void Analytics::Start(const std::string& appKey, const std::string& channelId) {
    State& s = S();
    // Flush reads key and channel when it builds a request, so new values also apply to events
    // already queued.
    s.appKey = appKey;
    s.channel = channelId;
    if (s.started) return;
    auto settings = Settings::Current();
    if (!settings->HasPersistentDataDir()) {
        Log::Error("Analytics: no persistent data folder; events are not kept");
        return;
    }
    s.dir = QueueDir(settings->PersistentDataDir());
    s.url = settings->GetString("sdk.analytics.url");
    // Clamped to 1: a batch of 0 would make Flush take nothing, and a negative number would turn
    // into a huge size.
    s.batch =
        static_cast<std::size_t>(std::max<std::int64_t>(1, settings->GetInt("sdk.analytics.batch", 20)));
    s.maxEvents = static_cast<std::size_t>(
        std::max<std::int64_t>(1, settings->GetInt("sdk.analytics.max_events", 1000)));
    s.flushSeconds = settings->GetDouble("sdk.analytics.flush_seconds", 2.0);
    OpenQueue();
    s.started = true;
    // Without a world there is no hook, and events leave only through a direct Flush.
    if (World* world = World::CurrentOrNull()) {
        s.world = world;
        s.hook = world->AddFrameHook(FramePhase::Pumps, &Pump);
    }
    Log::Info("Analytics: started, " + std::to_string(s.queue.size()) + " events queued" +
              (s.url.empty() ? " (no collector set)" : ""));
}

bool Analytics::started() {
    return S().started;
}

void Analytics::Track(const std::string& eventName, const nlohmann::json& properties) {
    State& s = S();
    if (!s.started) {
        Log::Warning("Analytics: event " + eventName + " before Start; dropped");
        return;
    }
    const std::int64_t now = NowMs();
    // Counted before the write, so a failed write leaves a gap but no number is used twice in a
    // run.
    const std::uint64_t n = ++s.counter;
    nlohmann::json event = {{"id", s.installId + "-" + s.runId + "-" + std::to_string(n)},
                            {"event", eventName},
                            {"properties", properties.is_null() ? nlohmann::json::object() : properties},
                            {"time_ms", now}};
    // Time 1700000000000 and number 7 give 1700000000000-0000000007.event; the padding makes 10
    // sort after 9, so OpenQueue can restore the order by name.
    char name[64];
    std::snprintf(name, sizeof name, "%013lld-%010llu.event", static_cast<long long>(now),
                  static_cast<unsigned long long>(n));
    const fs::path file = s.dir / name;
    if (!WriteAtomically(file, event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))) {
        Log::Error("Analytics: cannot queue event " + eventName + " in " + s.dir.string());
        return;
    }
    s.queue.push_back(file);
    DropOldest();
}

void Analytics::PageBegin(const std::string& pageName) {
    Track("page_begin", {{"page", pageName}});
}

void Analytics::PageEnd(const std::string& pageName) {
    Track("page_end", {{"page", pageName}});
}

void Analytics::Flush() {
    State& s = S();
    if (!s.started || s.inFlight || s.queue.empty() || s.url.empty()) return;
    s.lastFlush = Time::realtimeSinceStartup();
    nlohmann::json events = nlohmann::json::array();
    std::vector<fs::path> batch;
    std::error_code ec;
    // Unreadable files are dropped without counting towards the batch; if nothing readable is
    // left, no request is made.
    while (!s.queue.empty() && batch.size() < s.batch) {
        fs::path file = s.queue.front();
        s.queue.pop_front();
        const auto parsed = nlohmann::json::parse(ReadText(file), nullptr, false);
        if (parsed.is_discarded()) {
            Log::Warning("Analytics: dropped unreadable event " + file.filename().string());
            fs::remove(file, ec);
            continue;
        }
        events.push_back(parsed);
        batch.push_back(std::move(file));
    }
    if (batch.empty()) return;
    const nlohmann::json body = {{"app_key", s.appKey}, {"channel", s.channel}, {"events", events}};
    s.inFlight =
        HttpClient::Shared().Post(s.url, body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                                  {.headers = {{"Content-Type", "application/json"}}});
    // batch is captured by value because the callback outlives this call. On failure it is walked
    // backwards: with a, b sent and c queued, b then a go to the front, giving a, b, c.
    s.inFlight->OnCompleted([batch](HttpRequest& request) {
        State& st = S();
        std::error_code e;
        if (request.Succeeded()) {
            for (const auto& f : batch) fs::remove(f, e);
        } else {
            // Back at the front, in order, for the next attempt.
            for (auto it = batch.rbegin(); it != batch.rend(); ++it) st.queue.push_front(*it);
            Log::Warning("Analytics: sending " + std::to_string(batch.size()) +
                         " events failed: " + request.Error());
        }
        st.inFlight.reset();
    });
}

std::size_t Analytics::queuedCount() {
    return S().queue.size() + 0;
}

bool Analytics::sending() {
    return S().inFlight != nullptr;
}

void Analytics::Reset() {
    State& s = S();
    // s.world is a plain pointer to a world that may be gone, so the hook is removed only while
    // that world is still the current one.
    if (s.world && World::CurrentOrNull() == s.world) s.world->RemoveFrameHook(s.hook);
    if (s.inFlight) s.inFlight->Abort();
    s = State{};
}

}  // namespace platform
