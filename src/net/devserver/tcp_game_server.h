#pragma once
// The game-server part of the development server: accepts clients on loopback (or any IPv4 address),
// answers the connect request, speaks the demo protocol (see PROTOCOL.md) over the plug-in's message
// codec, optionally inside the Blowfish envelope, and injects faults on request. One thread per client.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/devserver/tcp_faults.h"
#include "platform/net/tcp_listener.h"

namespace devserver {

struct TcpServerOptions {
    // Blowfish key shared with the client ("network.blowfish_key"); frames travel in the clear without it.
    std::optional<std::vector<std::uint8_t>> blowfishKey;
    // Faults for every new connection (clients may add their own at run time).
    TcpFaults faults;
    // Default tick interval after the welcome message; 0 sends no ticks until a client asks.
    int tickMs = 0;
    // Coins a watched reward ad earns ({cmd="ad_reward"}); the server keeps each user's total.
    std::int64_t adRewardCoins = 50;
    // Largest body accepted from a client.
    std::uint32_t maxFrameBytes = 1024 * 1024;
    // One line per event (connections, frames in both directions); called from the connection threads.
    std::function<void(const std::string& line)> log;
    // Every frame received, after decryption: (connection number, id, body).
    std::function<void(int connection, std::uint16_t id, const std::string& body)> onFrame;
};

class TcpGameServer {
public:
    explicit TcpGameServer(TcpServerOptions options);
    ~TcpGameServer();  // Stop()
    TcpGameServer(const TcpGameServer&) = delete;
    TcpGameServer& operator=(const TcpGameServer&) = delete;

    // Binds host:port (port 0 picks one) and starts accepting. Throws platform::SocketError.
    void Start(const std::string& host, int port);
    // Closes the listener and every connection, and joins all threads.
    void Stop();

    std::uint16_t Port() const;
    std::string Address() const;  // "HOST:PORT"

    // Faults for connections accepted from now on.
    void SetFaults(const TcpFaults& faults);
    // Connections accepted so far, and connections still open.
    int Accepted() const { return m_Accepted.load(); }
    int Open() const { return m_Open.load(); }

private:
    struct Connection;
    void acceptLoop();
    void serve(Connection& c);
    void log(const std::string& line) const;

    TcpServerOptions m_Options;
    std::unique_ptr<platform::TcpListener> m_Listener;
    std::thread m_AcceptThread;
    mutable std::mutex m_Mutex;  // connections, faults and coins
    std::vector<std::unique_ptr<Connection>> m_Connections;
    std::map<std::string, std::int64_t> m_Coins;  // by user name, across that user's connections
    std::atomic<int> m_Accepted{0};
    std::atomic<int> m_Open{0};
};

}  // namespace devserver
