#pragma once
// Listening IPv4 TCP socket for servers (the development server, loopback tests).
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/net/tcp_socket.h"

namespace platform {

class TcpListener {
public:
    // The system's maximum: the kernel caps it at net.core.somaxconn.
    static constexpr int kMaxBacklog = 4096;

    // Binds ip:port (port 0 picks a free one) with SO_REUSEADDR and listens. Throws SocketError.
    TcpListener(const std::string& ip, std::uint16_t port, int backlog = kMaxBacklog);
    ~TcpListener();
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

    std::uint16_t Port() const { return m_Port; }
    const std::string& Ip() const { return m_Ip; }

    // Blocks for the next client; null once Close() ran. Throws SocketError on other failures.
    std::shared_ptr<TcpSocket> Accept();
    // Wakes a blocked Accept and refuses further clients. Safe from any thread.
    void Close();

private:
    int m_Fd = -1;
    int m_WakeFd = -1;
    std::string m_Ip;
    std::uint16_t m_Port = 0;
    std::atomic<bool> m_Closed{false};
};

}  // namespace platform
