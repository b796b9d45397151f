#pragma once
// IPv4 TCP stream socket, owned through std::shared_ptr so worker threads can keep it alive while they
// block on it. Shutdown() wakes every blocked call (including a pending Connect) without closing the
// descriptor; the descriptor is closed only when the last owner lets go, so it can never be reused
// under a thread that still holds it.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/net/socket_error.h"

namespace platform {

class TcpSocket {
public:
    // A new unconnected IPv4 stream socket. Throws SocketError.
    static std::shared_ptr<TcpSocket> Create();
    // Adopts an already connected descriptor (from TcpListener::Accept).
    static std::shared_ptr<TcpSocket> Adopt(int fd);

    ~TcpSocket();
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    // Socket options; each throws SocketError.
    void SetReceiveBufferSize(int bytes);
    void SetSendBufferSize(int bytes);
    void SetNoDelay(bool on);

    // Blocking connect to a numeric IPv4 address. Throws SocketError on failure, also when Shutdown()
    // runs meanwhile ("connect: cancelled").
    void Connect(const std::string& ip, std::uint16_t port);

    // Blocking I/O; retried on EINTR. Send never raises SIGPIPE: a vanished peer is an EPIPE result.
    // A failed call, or a receive of 0 bytes, leaves the socket not connected.
    IoResult Send(const void* data, std::size_t size);
    IoResult Receive(void* data, std::size_t size);

    // Ends both directions and wakes blocked calls. Safe from any thread, any number of times.
    void Shutdown();

    // True after a successful Connect (or Adopt) until an I/O failure, end of stream or Shutdown().
    bool Connected() const { return m_Connected.load(std::memory_order_acquire); }
    // True once Shutdown() ran: an I/O failure after it is our own doing, not the network's.
    bool ClosedLocally() const { return m_Shutdown.load(std::memory_order_acquire); }
    // "ip:port" of the peer, empty before connecting.
    std::string RemoteEndPoint() const;
    // Process-unique id, so owners can tell connections apart without comparing descriptors.
    std::uint64_t Id() const { return m_Id; }
    int Handle() const { return m_Fd; }

private:
    explicit TcpSocket(int fd);

    int m_Fd;
    int m_WakeFd;  // eventfd signalled by Shutdown, polled by Connect
    std::uint64_t m_Id;
    std::atomic<bool> m_Connected{false};
    std::atomic<bool> m_Shutdown{false};
    mutable std::mutex m_EndPointMutex;
    std::string m_RemoteEndPoint;
};

// Text form "a.b.c.d:port" of an IPv4 socket address of the peer of fd, or empty.
std::string PeerEndPoint(int fd);

}  // namespace platform
