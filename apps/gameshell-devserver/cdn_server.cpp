/*
 * Serves files below one root folder through an httplib server on a background thread, and alters
 * responses as the fault rules dictate. Start builds the server, registers the handlers through
 * Route, binds, and returns once the listen loop runs; Stop wakes delayed handlers, then joins the
 * thread. A request to the catch-all handler is counted, gets one fault decision, and is then
 * matched against the in-memory documents before the disk. Handlers can run concurrently, so
 * documents and collector records share one mutex, statistics have another, and the stop flag has
 * a third, paired with a condition variable.
 */
#include "gameshell-devserver/cdn_server.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <httplib.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <stdexcept>

#include "platform/json/json_reader.h"

namespace devserver {

namespace {

// Upper bound for a single read and write of a file body, and so for the buffer that each response
// holds.
constexpr std::size_t kChunkSize = 256 * 1024;

struct FileInfo {
    std::int64_t size = 0;
    std::string etag;
};

// Size and modification time identify a version of a file well enough for a development server.
std::string MakeEtag(const struct stat& st) {
    char text[64];
    // Nanoseconds are kept so that two writes within the same second, leaving the same size, still
    // give different tags.
    const long long mtime = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    // The quotes are part of the tag as HTTP defines it, and If-Range is later compared with them
    // included. A size of 1000 gives a tag that begins with "3e8-.
    std::snprintf(text, sizeof text, "\"%llx-%llx\"", static_cast<long long>(st.st_size), mtime);
    return text;
}

// Accepts a whole string of decimal digits. from_chars stops at the first character it cannot use,
// so the end check rejects "12x"; a number too large for 64 bits sets ec, and a negative one fails
// the last test. The value may have been written even when the result is false.
bool ParseNumber(std::string_view text, std::int64_t& value) {
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && value >= 0;
}

// One "bytes=a-b", "bytes=a-" or "bytes=-n" range. Anything else (several ranges, other units) is
// answered with the whole file, which a server may always do.
enum class RangeKind { None, Satisfiable, Unsatisfiable };

// Turns a Range header into inclusive offsets. For a 1000-byte file, "bytes=900-2000" gives 900 to
// 999 and "bytes=1000-" is unsatisfiable, while "bytes=500-100" is malformed and yields None. The
// caller should use start and end only after Satisfiable.
RangeKind ParseRange(const std::string& header, std::int64_t size, std::int64_t& start, std::int64_t& end) {
    constexpr std::string_view prefix = "bytes=";
    std::string_view text(header);
    if (text.substr(0, prefix.size()) != prefix) return RangeKind::None;
    text.remove_prefix(prefix.size());
    if (text.find(',') != std::string_view::npos) return RangeKind::None;
    const auto dash = text.find('-');
    if (dash == std::string_view::npos) return RangeKind::None;
    const auto first = text.substr(0, dash);
    const auto last = text.substr(dash + 1);
    std::int64_t a = 0;
    std::int64_t b = 0;
    // The suffix form asks for the last b bytes: "bytes=-200" of 1000 gives 800 to 999. A suffix
    // longer than the file is clamped to start at 0. An empty file has no last byte, hence the
    // size test.
    if (first.empty()) {
        if (!ParseNumber(last, b) || b == 0) return RangeKind::Unsatisfiable;
        start = std::max<std::int64_t>(0, size - b);
        end = size - 1;
        return size > 0 ? RangeKind::Satisfiable : RangeKind::Unsatisfiable;
    }
    if (!ParseNumber(first, a)) return RangeKind::None;
    if (last.empty()) {
        b = size - 1;
    } else if (!ParseNumber(last, b) || b < a) {
        return RangeKind::None;
    }
    // Tested after the syntax checks, so a malformed range still gets the whole file instead of a
    // 416. It also covers an empty file, where any first position is past the end.
    if (a >= size) return RangeKind::Unsatisfiable;
    start = a;
    end = std::min(b, size - 1);
    return RangeKind::Satisfiable;
}

// The comparison is case-sensitive, so ".PNG" falls through to the generic binary type.
std::string ContentTypeOf(const std::filesystem::path& path) {
    const auto ext = path.extension().string();
    if (ext == ".json") return "application/json";
    if (ext == ".txt" || ext == ".hash") return "text/plain; charset=utf-8";
    if (ext == ".png") return "image/png";
    if (ext == ".zip") return "application/zip";
    return "application/octet-stream";
}

// Request paths map to files strictly inside the root: no "..", no "." and no way out through links.
bool ResolvePath(const std::filesystem::path& root, const std::string& requestPath,
                 std::filesystem::path& out) {
    // An embedded NUL is refused because the path later goes to C functions, which would stop
    // reading at it.
    if (requestPath.empty() || requestPath.front() != '/' || requestPath.find('\0') != std::string::npos) {
        return false;
    }
    std::filesystem::path relative;
    std::string_view rest(requestPath);
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        const auto segment = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        // Repeated and trailing slashes collapse, so "/a//b/" resolves like "/a/b".
        if (segment.empty()) continue;
        if (segment == "." || segment == "..") return false;
        relative /= std::string(segment);
    }
    // A path of slashes alone names the root folder itself, which is not a file to serve.
    if (relative.empty()) return false;
    std::error_code ec;
    // canonical resolves symbolic links and fails for a path that does not exist, so the test
    // below sees the real location of the target.
    const auto canonical = std::filesystem::canonical(root / relative, ec);
    if (ec) return false;
    // The comparison goes by path component, not by character: with root /srv/cdn, the path
    // /srv/cdn2/x differs at the second component and is refused. This relies on root being
    // canonical too, which the constructor ensures.
    const auto [rootEnd, pathIt] =
        std::mismatch(root.begin(), root.end(), canonical.begin(), canonical.end());
    if (rootEnd != root.end()) return false;
    out = canonical;
    return true;
}

}  // namespace

// Resolves the root once, so a relative root does not depend on later changes of the working
// directory. Throws when the root is missing or is not a folder, before any server exists.
CdnServer::CdnServer(CdnServerOptions options) : m_Options(std::move(options)) {
    std::error_code ec;
    m_CanonicalRoot = std::filesystem::canonical(m_Options.root, ec);
    if (ec || !std::filesystem::is_directory(m_CanonicalRoot)) {
        throw std::runtime_error("CDN root " + m_Options.root.string() + " is not a folder");
    }
    m_Faults.Set(m_Options.faults);
}

CdnServer::~CdnServer() {
    Stop();
}

std::string CdnServer::Address() const {
    const bool v6 = m_Host.find(':') != std::string::npos;
    return (v6 ? "[" + m_Host + "]" : m_Host) + ":" + std::to_string(m_Port);
}

void CdnServer::Log(const std::string& line) const {
    if (m_Options.log) m_Options.log(line);
}

// Waits on the condition variable rather than sleeping, so Stop can end a long injected delay at
// once. The predicate also covers a stop that came before the wait: the call then returns false
// immediately.
bool CdnServer::Pause(int ms) {
    std::unique_lock lock(m_StopMutex);
    return !m_StopSignal.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_Stopping; });
}

// Requests and bytes are added separately because a request is counted once on arrival, while its
// file body is counted chunk by chunk as it is sent. The first call for a path creates its entry
// with zeros.
void CdnServer::Count(const std::string& path, bool request, std::int64_t bytes) {
    std::lock_guard lock(m_StatsMutex);
    auto& stats = m_Stats[path];
    if (request) ++stats.requests;
    stats.bytes += bytes;
}

std::map<std::string, PathStats> CdnServer::Stats() const {
    std::lock_guard lock(m_StatsMutex);
    return m_Stats;
}

void CdnServer::ResetStats() {
    std::lock_guard lock(m_StatsMutex);
    m_Stats.clear();
}

// Trailing slashes of the base are dropped so that exactly one slash joins it to the name: "/v1/"
// and "Region.json" give "/v1/Region.json". The key must equal the request path, since the lookup
// is an exact match.
void CdnServer::SetWebDocument(const std::string& name, std::string text) {
    std::string base = m_Options.webBase;
    while (!base.empty() && base.back() == '/') base.pop_back();
    std::lock_guard lock(m_WebMutex);
    m_WebDocuments[base + "/" + name] = std::move(text);
}

// Returns a copy taken under the lock, so the caller can read it while further posts arrive.
CdnServer::Collected CdnServer::Collector() const {
    std::lock_guard lock(m_WebMutex);
    return m_Collected;
}

// Handlers are registered and the port is bound before the thread starts, so a bind failure is
// thrown to the caller. After such a failure, or after Stop, m_Server is null and Start may be
// called again.
int CdnServer::Start(const std::string& host, int port) {
    if (m_Server) throw std::runtime_error("the CDN server is already running");
    m_Server = std::make_unique<httplib::Server>();
    m_Server->set_keep_alive_max_count(1000);
    m_Server->set_keep_alive_timeout(2);
    // The library's default adds SO_REUSEPORT, which would let a second server share a taken port.
    int listening = -1;
    // The callback runs while the socket is being bound, and also hands out its descriptor, which
    // is needed below to raise the backlog.
    m_Server->set_socket_options([&listening](int sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        listening = sock;
    });
    Route();
    int bound = port;
    if (port == 0) {
        bound = m_Server->bind_to_any_port(host);
    } else if (!m_Server->bind_to_port(host, port)) {
        bound = -1;
    }
    // Both bind branches report failure as a value that is not positive. Resetting the server
    // keeps the "already running" test from blocking another attempt.
    if (bound <= 0) {
        m_Server.reset();
        throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port));
    }
    // The library listens with a backlog of 5, which turns a crowd of connecting clients into time-outs;
    // listening again on the bound socket raises it to the system's maximum.
    if (listening >= 0) ::listen(listening, SOMAXCONN);
    m_Server->set_socket_options([](int) {});  // the captured local ends here
    m_Host = host;
    m_Port = bound;
    {
        // Clears the flag left by an earlier Stop; otherwise each Pause after a restart would
        // return false at once.
        std::lock_guard lock(m_StopMutex);
        m_Stopping = false;
    }
    // Tells the wait below that the loop has already returned. Without it, a listen loop that
    // failed immediately would leave Start waiting forever for is_running. It is shared because
    // the thread may write it after Start has returned.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    m_Thread = std::thread([this, ended] {
        m_Server->listen_after_bind();
        *ended = true;
    });
    // stop() is ignored until the listen loop runs, so a quick Stop() would otherwise hang.
    while (!m_Server->is_running() && !*ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return bound;
}

// Does nothing when no server exists, so the destructor may follow an explicit Stop. The order
// matters: handlers in Pause are woken first, because the join waits for running handlers, and the
// server is destroyed last because its thread uses it until the join.
void CdnServer::Stop() {
    if (!m_Server) return;
    {
        // The flag changes under the mutex so that it cannot slip between a waiter's predicate
        // check and its sleep, which would lose the notification.
        std::lock_guard lock(m_StopMutex);
        m_Stopping = true;
    }
    m_StopSignal.notify_all();
    m_Server->stop();
    if (m_Thread.joinable()) m_Thread.join();
    m_Server.reset();
}

// Registers the handlers on the new server. httplib tries patterns in registration order, so the
// control and collector endpoints must stay ahead of the catch-all pattern at the end, which would
// otherwise take their GET requests.
void CdnServer::Route() {
    auto& server = *m_Server;

    server.Get("/__faults", [this](const httplib::Request&, httplib::Response& res) {
        // Created explicitly as an array so that an empty rule set is written as [] and not as
        // null.
        nlohmann::json rules = nlohmann::json::array();
        for (const auto& rule : m_Faults.Rules()) rules.push_back(FaultRuleToJson(rule));
        // With the replace handler, bytes that are not valid UTF-8 become replacement characters;
        // the default handler would throw.
        res.set_content(rules.dump(2, ' ', false, nlohmann::json::error_handler_t::replace),
                        "application/json");
    });
    server.Post("/__faults", [this](const httplib::Request& req, httplib::Response& res) {
        platform::JsonReader::Error jsonError;
        const auto parsed = platform::JsonReader::Parse<nlohmann::json>(req.body, &jsonError);
        if (!parsed) {
            res.status = 400;
            res.set_content("fault rules: invalid JSON at " + jsonError.ToString() + "\n", "text/plain");
            return;
        }
        try {
            const nlohmann::json& json = *parsed;
            if (json.is_array()) {
                // The whole array is converted before Set is called, so one bad rule leaves the
                // current rules untouched.
                std::vector<FaultRule> rules;
                for (const auto& item : json) rules.push_back(FaultRuleFromJson(item));
                m_Faults.Set(std::move(rules));
            } else {
                m_Faults.Add(FaultRuleFromJson(json));
            }
            Log("faults set: " + req.body);
            res.set_content("ok\n", "text/plain");
        } catch (const std::exception& e) {
            res.status = 400;
            res.set_content(std::string(e.what()) + "\n", "text/plain");
        }
    });
    server.Delete("/__faults", [this](const httplib::Request&, httplib::Response& res) {
        m_Faults.Clear();
        Log("faults cleared");
        res.set_content("ok\n", "text/plain");
    });
    server.Get("/__stats", [this](const httplib::Request&, httplib::Response& res) {
        nlohmann::json paths = nlohmann::json::object();
        for (const auto& [path, stats] : Stats())
            paths[path] = {{"requests", stats.requests}, {"bytes", stats.bytes}};
        res.set_content(nlohmann::json{{"paths", paths}}.dump(2), "application/json");
    });
    server.Delete("/__stats", [this](const httplib::Request&, httplib::Response& res) {
        ResetStats();
        res.set_content("ok\n", "text/plain");
    });

    // Echo of the request, for trying a client's requests (method, headers, body) against a real server.
    const auto echo = [](const httplib::Request& req, httplib::Response& res) {
        nlohmann::json headers = nlohmann::json::object();
        // req.headers can hold a name several times; the JSON object keeps the last value met.
        for (const auto& [name, value] : req.headers) headers[name] = value;
        res.set_content(
            nlohmann::json{
                {"method", req.method}, {"path", req.path}, {"headers", headers}, {"body", req.body}}
                .dump(2, ' ', false, nlohmann::json::error_handler_t::replace),
            "application/json");
    };
    server.Get("/__echo", echo);
    server.Post("/__echo", echo);

    server.Get("/__collected", [this](const httplib::Request&, httplib::Response& res) {
        const Collected c = Collector();
        res.set_content(
            nlohmann::json{{"events", c.events}, {"crashes", c.crashes}, {"duplicates", c.duplicates}}.dump(
                2, ' ', false, nlohmann::json::error_handler_t::replace),
            "application/json");
    });
    server.Delete("/__collected", [this](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(m_WebMutex);
        // Records and ids are cleared under one lock. If the ids stayed, events sent again after
        // the reset would count as duplicates of records that are gone.
        m_Collected = {};
        m_EventIds.clear();
        res.set_content("ok\n", "text/plain");
    });
    // The collector answers only after recording, so a client that got 200 knows its events are kept.
    const auto collect = [this](const httplib::Request& req, httplib::Response& res, bool crash) {
        // Counted before the fault decision, so delayed, failed and malformed posts appear in the
        // statistics too.
        Count(req.path, true, 0);
        const FaultDecision fault = m_Faults.Decide(req.path);
        // Pause returns false when the server is stopping; the handler then leaves without
        // recording anything.
        if (fault.delayMs > 0 && !Pause(fault.delayMs)) return;
        if (fault.fail) {
            res.status = fault.failStatus;
            res.set_content("injected failure\n", "text/plain");
            Log("POST " + req.path + " " + std::to_string(res.status) + " [" + fault.Describe() + "]");
            return;
        }
        // The false argument turns parse exceptions off: bad JSON yields a discarded value, which
        // the next test catches.
        const auto body = nlohmann::json::parse(req.body, nullptr, false);
        // The check for "events" is also what permits the lookups below: body is const, and
        // operator[] on a const JSON object requires the key to exist.
        if (body.is_discarded() || !body.is_object() || (!crash && !body.contains("events"))) {
            res.status = 400;
            res.set_content("expected a JSON object" + std::string(crash ? "" : " with \"events\"") + "\n",
                            "text/plain");
            Log("POST " + req.path + " 400");
            return;
        }
        int recorded = 0;
        int again = 0;
        {
            std::lock_guard lock(m_WebMutex);
            if (crash) {
                // Crash reports have no id check, so one sent twice is recorded twice.
                m_Collected.crashes.push_back(body);
                recorded = 1;
            } else if (body["events"].is_array()) {
                for (const auto& event : body["events"]) {
                    // The id is compared in its JSON text form, so the number 7 and the string "7"
                    // are different ids. An event without an id is identified by its entire text.
                    const std::string id = event.contains("id") ? event["id"].dump() : event.dump();
                    // insert reports whether the id was new, which makes test and recording one
                    // step under the lock. After a batch with ids 1 and 2, a batch with 2 and 3
                    // records one event and counts one duplicate.
                    if (m_EventIds.insert(id).second) {
                        m_Collected.events.push_back(event);
                        ++recorded;
                    } else {
                        ++m_Collected.duplicates;
                        ++again;
                    }
                }
            }
        }
        Log("POST " + req.path + " 200 recorded " + std::to_string(recorded) +
            (again ? ", " + std::to_string(again) + " already recorded" : ""));
        res.set_content(nlohmann::json{{"recorded", recorded}, {"duplicates", again}}.dump(),
                        "application/json");
    };
    server.Post("/collector/analytics",
                [collect](const httplib::Request& req, httplib::Response& res) { collect(req, res, false); });
    server.Post("/collector/crash",
                [collect](const httplib::Request& req, httplib::Response& res) { collect(req, res, true); });

    // Answers everything that no earlier pattern took. httplib also sends HEAD requests to Get
    // handlers, which is why the log lines use req.method.
    server.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
        // Ranges are answered here, with If-Range; the library must not apply them a second time.
        const_cast<httplib::Request&>(req).ranges.clear();
        const std::string& path = req.path;
        Count(path, true, 0);
        // Called once per request, because each call advances the rule's counter. The decision is
        // later copied into the content provider, so rule changes do not affect a response under
        // way.
        const FaultDecision fault = m_Faults.Decide(path);
        const std::string faultText = fault.Any() ? " [" + fault.Describe() + "]" : "";

        if (fault.delayMs > 0 && !Pause(fault.delayMs)) return;
        if (fault.fail) {
            res.status = fault.failStatus;
            res.set_content("injected failure\n", "text/plain");
            Log(req.method + " " + path + " " + std::to_string(res.status) + faultText);
            return;
        }

        {
            std::unique_lock lock(m_WebMutex);
            if (auto doc = m_WebDocuments.find(path); doc != m_WebDocuments.end()) {
                std::string text = doc->second;
                // The text was copied, so the lock can go before the log callback and the
                // statistics run; other requests need not wait for them.
                lock.unlock();
                if (fault.wrongBytes)
                    for (char& c : text) c = static_cast<char>(c ^ 0x5A);
                Count(path, false, static_cast<std::int64_t>(text.size()));
                Log(req.method + " " + path + " 200 web document " + std::to_string(text.size()) + " bytes" +
                    faultText);
                res.set_content(text, "application/json");
                return;
            }
        }

        std::filesystem::path file;
        struct stat st {};
        // The order of the tests matters: file is set only when ResolvePath succeeds, and st only
        // when stat does. S_ISREG keeps folders and special files out.
        const bool found =
            ResolvePath(m_CanonicalRoot, path, file) && ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
        const int fd = found ? ::open(file.c_str(), O_RDONLY | O_CLOEXEC) : -1;
        if (fd < 0) {
            res.status = 404;
            res.set_content("not found\n", "text/plain");
            Log(req.method + " " + path + " 404" + faultText);
            return;
        }
        // Ties the descriptor to shared ownership. The early returns below close it on leaving,
        // while a streamed response keeps it open until the last copy of the provider is
        // destroyed.
        auto closer = std::shared_ptr<int>(new int(fd), [](int* p) {
            ::close(*p);
            delete p;
        });

        const std::int64_t size = st.st_size;
        const std::string etag = fault.noEtag ? std::string() : MakeEtag(st);
        std::int64_t start = 0;
        // For an empty file this is -1, which gives a length of 0 further down.
        std::int64_t end = size - 1;
        RangeKind range = RangeKind::None;
        const std::string rangeHeader = req.get_header_value("Range");
        if (!rangeHeader.empty() && !fault.ignoreRange) {
            const std::string ifRange = req.get_header_value("If-Range");
            // A validator that is not the current strong ETag (or a date) means: send the whole file.
            if (ifRange.empty() || (!etag.empty() && ifRange == etag)) {
                range = ParseRange(rangeHeader, size, start, end);
            }
        }
        res.set_header("Accept-Ranges", "bytes");
        if (!etag.empty()) res.set_header("ETag", etag);
        if (range == RangeKind::Unsatisfiable) {
            res.status = 416;
            res.set_header("Content-Range", "bytes */" + std::to_string(size));
            res.set_content("", "text/plain");
            Log(req.method + " " + path + " 416 " + rangeHeader + faultText);
            return;
        }
        if (range == RangeKind::None) {
            start = 0;
            end = size - 1;
            res.status = 200;
        } else {
            res.status = 206;
            res.set_header("Content-Range", "bytes " + std::to_string(start) + "-" + std::to_string(end) +
                                                "/" + std::to_string(size));
        }
        // Both ends are inclusive, hence the + 1: 800 to 999 is 200 bytes.
        const std::int64_t length = std::max<std::int64_t>(0, end - start + 1);
        Log(req.method + " " + path + " " + std::to_string(res.status) + " bytes " + std::to_string(start) +
            "-" + std::to_string(start + length - 1) + "/" + std::to_string(size) + faultText);
        // An empty file is finished here because the provider below treats a read of zero bytes as
        // a failure.
        if (length == 0) {
            res.set_content("", ContentTypeOf(file));
            return;
        }

        // The flag and the buffer live outside the provider because it is called repeatedly and
        // its captured values are const; shared pointers let the calls keep state.
        auto stalled = std::make_shared<bool>(false);
        auto buffer = std::make_shared<std::vector<char>>(
            static_cast<std::size_t>(std::min<std::int64_t>(length, kChunkSize)));
        // httplib calls the provider until the announced length is sent, and offset counts from
        // the start of this body, not of the file. Returning false aborts the connection, so the
        // client sees fewer bytes than Content-Length promised.
        res.set_content_provider(
            static_cast<std::size_t>(length), ContentTypeOf(file),
            [this, closer, start, fault, stalled, buffer, path](std::size_t offset, std::size_t remaining,
                                                                httplib::DataSink& sink) {
                std::int64_t want = static_cast<std::int64_t>(std::min(remaining, kChunkSize));
                const auto sent = static_cast<std::int64_t>(offset);
                if (fault.cutAfter >= 0) {
                    if (sent >= fault.cutAfter) return false;  // drops the connection mid-body
                    // Shortens the chunk to end exactly at the limit. With cutAfter 300000 and
                    // full reads, the calls send 262144 and then 37856 bytes, and the third drops
                    // the connection.
                    want = std::min(want, fault.cutAfter - sent);
                }
                if (fault.stallAfter >= 0 && !*stalled) {
                    // The stall happens once, exactly at its threshold: earlier chunks are
                    // shortened to end there, and after the pause the same call goes on to send
                    // data. A threshold beyond the body is not reached.
                    if (sent >= fault.stallAfter) {
                        *stalled = true;
                        if (!Pause(fault.stallMs)) return false;
                    } else {
                        want = std::min(want, fault.stallAfter - sent);
                    }
                }
                want = std::min<std::int64_t>(want, static_cast<std::int64_t>(buffer->size()));
                char* data = buffer->data();
                // pread takes an explicit position, so no file offset has to be tracked. A short
                // read is fine, since the next call continues from the new offset; zero means the
                // file has become shorter since stat.
                const ssize_t n = ::pread(*closer, data, static_cast<std::size_t>(want), start + sent);
                if (n <= 0) return false;
                if (fault.wrongBytes) {
                    for (ssize_t i = 0; i < n; ++i) data[i] ^= 0x5A;
                }
                // Counted before the write, so a client that has everything sees the final figure.
                Count(path, false, n);
                if (!sink.write(data, static_cast<std::size_t>(n))) return false;
                return true;
            });
    });
}

}  // namespace devserver
