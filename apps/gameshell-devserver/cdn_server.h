#pragma once
// Development CDN: serves a folder over HTTP with byte ranges and ETags, and injects faults on request.
// Control endpoints (never file paths):
//   GET /__faults            the rules with their counters (JSON array)
//   POST /__faults           a JSON array replaces the rules, a JSON object adds one
//   DELETE /__faults         removes every rule
//   GET /__stats, DELETE /__stats   requests and body bytes sent per path
//   GET or POST /__echo      the request as JSON (method, path, headers, body)
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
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
    mutable std::mutex m_StatsMutex;
    std::map<std::string, PathStats> m_Stats;
    std::mutex m_StopMutex;
    std::condition_variable m_StopSignal;
    bool m_Stopping = false;
};

}  // namespace devserver
