#pragma once
// Development CDN: serves a folder over HTTP with byte ranges and ETags, and injects faults on request.
// Control endpoints (never file paths):
//   GET /__faults            the rules with their counters (JSON array)
//   POST /__faults           a JSON array replaces the rules, a JSON object adds one
//   DELETE /__faults         removes every rule
//   GET /__stats, DELETE /__stats   requests and body bytes sent per path
//   GET or POST /__echo      the request as JSON (method, path, headers, body)
//   GET /__collected, DELETE /__collected   what the collector recorded
// The web service: documents held in memory (SetWebDocument), answered under the web-service base
// ("/v1" + "/Region.json"), before files of the same path, and subject to the same faults.
// The collector: POST /collector/analytics takes {"events": [{"id": ...}, ...]} and records each event once
// by its id (a batch sent again is acknowledged without recording twice); POST /collector/crash records
// one crash report. Both are subject to the faults of their paths.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "gameshell-devserver/fault_rules.h"

namespace httplib {
class Server;
}

namespace devserver {

struct CdnServerOptions {
    std::filesystem::path root;
    std::vector<FaultRule> faults;
    // One line per request; none: silent.
    std::function<void(const std::string&)> log;
    // Web-service base path for the documents ("/v1").
    std::string webBase = "/v1";
};

struct PathStats {
    int requests = 0;
    std::int64_t bytes = 0;
};

class CdnServer {
public:
    explicit CdnServer(CdnServerOptions options);
    ~CdnServer();
    CdnServer(const CdnServer&) = delete;
    CdnServer& operator=(const CdnServer&) = delete;

    // Binds (port 0: any free port) and serves on a thread of its own; throws std::runtime_error when the
    // address cannot be bound. Returns the bound port.
    int Start(const std::string& host, int port);
    void Stop();

    const std::string& Host() const { return m_Host; }
    int Port() const { return m_Port; }
    // "host:port", with brackets around an IPv6 host.
    std::string Address() const;
    // "http://" + Address().
    std::string BaseUrl() const { return "http://" + Address(); }

    FaultSet& Faults() { return m_Faults; }
    // A web-service document: `name` ("LoginUrl.json") under the web base; replaces an earlier one.
    void SetWebDocument(const std::string& name, std::string text);
    // The collector's records: events in arrival order (unique ids), crash reports, and the events that
    // arrived again and were not recorded.
    struct Collected {
        std::vector<nlohmann::json> events;
        std::vector<nlohmann::json> crashes;
        int duplicates = 0;
    };
    Collected Collector() const;
    std::map<std::string, PathStats> Stats() const;
    void ResetStats();

private:
    void Route();
    void Log(const std::string& line) const;
    // Sleeps unless the server stops first; returns false when it did.
    bool Pause(int ms);
    void Count(const std::string& path, bool request, std::int64_t bytes);

    CdnServerOptions m_Options;
    std::filesystem::path m_CanonicalRoot;
    std::unique_ptr<httplib::Server> m_Server;
    std::thread m_Thread;
    std::string m_Host;
    int m_Port = 0;
    FaultSet m_Faults;
    mutable std::mutex m_WebMutex;
    std::map<std::string, std::string> m_WebDocuments;  // full path -> text
    Collected m_Collected;
    std::set<std::string> m_EventIds;
    mutable std::mutex m_StatsMutex;
    std::map<std::string, PathStats> m_Stats;
    std::mutex m_StopMutex;
    std::condition_variable m_StopSignal;
    bool m_Stopping = false;
};

}  // namespace devserver
