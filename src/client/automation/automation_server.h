#pragma once
// The automation port: a TCP server speaking JSON lines, for testers and bots driving the running client.
//
// Requests are objects with "cmd" (and an optional "id" echoed in the reply): hierarchy, find, tap, press,
// move, release, drag, pinch, key, wait, screenshot, log, status. Replies are {"id", "ok": true, ...} or
// {"id", "ok": false, "error": "..."}; log lines of subscribed clients arrive as {"event": "log", ...}.
// Touches go through the input queue like real ones, so the event system decides what they hit.
//
// When a token is set, a client's first request must be {"cmd": "auth", "token": ...}; a wrong token gets
// an error reply and the connection is closed. Sockets live on one I/O thread; commands run on the main
// thread at the frame's pump step. A client whose unsent replies exceed a cap is dropped, so a slow or
// vanished client never holds up the frame loop.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/input/input_event.h"

namespace automation {

struct AutomationOptions {
    std::string address = "127.0.0.1";       // loopback unless asked otherwise
    std::uint16_t port = 0;                  // 0: any free port
    std::string token;                       // empty: no authentication
    std::size_t maxPendingBytes = 8u << 20;  // a client with more unsent output is dropped
};

class AutomationServer {
public:
    // Listens at once; throws std::runtime_error when the address cannot be bound.
    explicit AutomationServer(AutomationOptions options);
    ~AutomationServer();
    AutomationServer(const AutomationServer&) = delete;
    AutomationServer& operator=(const AutomationServer&) = delete;

    std::uint16_t port() const { return m_Port; }
    int clientCount() const;

    // Parses "HOST:PORT", ":PORT", "PORT" or "HOST" (port 0) into options; false with a message otherwise.
    static bool ParseAddress(const std::string& text, AutomationOptions& options, std::string& error);

private:
    struct Client;
    struct Pending;

    void IoLoop();
    void Wake();
    void Pump();  // main thread: run the requests that arrived, advance waits and scheduled input
    void Handle(const std::shared_ptr<Client>& client, const std::string& line);
    nlohmann::json Execute(const std::shared_ptr<Client>& client, const nlohmann::json& request,
                           bool& deferred);
    void Send(const std::shared_ptr<Client>& client, const nlohmann::json& message);
    void Close(const std::shared_ptr<Client>& client);
    void Schedule(int frameOffset, const platform::InputEvent& event);
    void PollInput();
    void OnLog(std::string_view message, platform::LogType type);

    AutomationOptions m_Options;
    std::uint16_t m_Port = 0;
    int m_ListenFd = -1;
    int m_WakePipe[2] = {-1, -1};
    std::atomic<bool> m_Stop{false};
    mutable std::mutex m_Mutex;  // clients, inbox and outboxes
    std::vector<std::shared_ptr<Client>> m_Clients;
    std::vector<std::pair<std::shared_ptr<Client>, std::string>> m_Inbox;
    std::thread m_Io;

    // Main-thread state.
    std::vector<std::unique_ptr<Pending>> m_Waits;
    struct Scheduled {
        int frame;
        std::uint64_t seq;
        platform::InputEvent event;
    };
    std::vector<Scheduled> m_Scheduled;
    std::uint64_t m_Seq = 0;
    platform::World* m_World = nullptr;
    platform::World::HookId m_Hook = 0;
    std::uint64_t m_InputSource = 0;
    std::uint64_t m_LogHook = 0;
};

}  // namespace automation
