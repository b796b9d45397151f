/*
 * Wraps an IPv4 stream descriptor whose blocking calls can be ended from another thread. Connect
 * waits on the descriptor and an eventfd together, while Send and Receive block in the kernel and
 * are released by shutting down the descriptor itself. Two atomic flags carry the state: one tells
 * whether the connection is usable, the other is never cleared once set and records that this side
 * ended it.
 */
#include "platform/net/tcp_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {
std::atomic<std::uint64_t> g_nextSocketId{1};

void SetOption(int fd, int level, int name, int value, const char* what) {
    if (::setsockopt(fd, level, name, &value, sizeof value) != 0) throw SocketError::FromErrno(what, errno);
}
}  // namespace

std::string PeerEndPoint(int fd) {
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    // An unconnected socket fails here and gives an empty string, as does a peer of another
    // address family.
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0 || addr.sin_family != AF_INET)
        return {};
    char ip[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &addr.sin_addr, ip, sizeof ip);
    return std::string(ip) + ":" + std::to_string(ntohs(addr.sin_port));
}

TcpSocket::TcpSocket(int fd)
    : m_Fd(fd), m_WakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), m_Id(g_nextSocketId++) {
    // The destructor does not run when a constructor throws, so the descriptor taken over has to
    // be closed here.
    if (m_WakeFd < 0) {
        const int err = errno;
        ::close(m_Fd);
        throw SocketError::FromErrno("eventfd", err);
    }
}

TcpSocket::~TcpSocket() {
    ::close(m_Fd);
    ::close(m_WakeFd);
}

std::shared_ptr<TcpSocket> TcpSocket::Create() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) throw SocketError::FromErrno("socket", errno);
    return std::shared_ptr<TcpSocket>(new TcpSocket(fd));
}

std::shared_ptr<TcpSocket> TcpSocket::Adopt(int fd) {
    // Ownership passes with the call: if the constructor throws, fd is already closed and the
    // caller must not close it again.
    std::shared_ptr<TcpSocket> s(new TcpSocket(fd));
    s->m_RemoteEndPoint = PeerEndPoint(fd);
    s->m_Connected.store(true, std::memory_order_release);
    return s;
}

void TcpSocket::SetReceiveBufferSize(int bytes) {
    SetOption(m_Fd, SOL_SOCKET, SO_RCVBUF, bytes, "setsockopt(SO_RCVBUF)");
}
void TcpSocket::SetSendBufferSize(int bytes) {
    SetOption(m_Fd, SOL_SOCKET, SO_SNDBUF, bytes, "setsockopt(SO_SNDBUF)");
}
void TcpSocket::SetNoDelay(bool on) {
    SetOption(m_Fd, IPPROTO_TCP, TCP_NODELAY, on ? 1 : 0, "setsockopt(TCP_NODELAY)");
}

void TcpSocket::Connect(const std::string& ip, std::uint16_t port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    if (::inet_pton(AF_INET, ip.c_str(), &addr.sin_addr) != 1)
        throw SocketError(EINVAL, "connect: '" + ip + "' is not an IPv4 address");
    // The shutdown flag is never reset, so a socket shut down before connecting can never be
    // connected.
    if (ClosedLocally()) throw SocketError(ECANCELED, "connect: cancelled");

    // Non-blocking connect polled together with the wake descriptor, so Shutdown() can abort it.
    const int flags = ::fcntl(m_Fd, F_GETFL);
    ::fcntl(m_Fd, F_SETFL, flags | O_NONBLOCK);
    int rc = ::connect(m_Fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    int err = rc == 0 ? 0 : errno;
    // Immediate success or any error other than EINPROGRESS skips the wait and is handled after
    // the flags are restored.
    if (rc != 0 && err == EINPROGRESS) {
        for (;;) {
            pollfd fds[2] = {{m_Fd, POLLOUT, 0}, {m_WakeFd, POLLIN, 0}};
            rc = ::poll(fds, 2, -1);
            if (rc < 0 && errno == EINTR) continue;
            if (rc < 0) {
                err = errno;
                break;
            }
            // Cancellation is tested before the connect result, so it wins when both descriptors
            // are ready at once.
            if (fds[1].revents != 0 || ClosedLocally()) {
                ::fcntl(m_Fd, F_SETFL, flags);
                throw SocketError(ECANCELED, "connect: cancelled");
            }
            // Writable only means that the attempt has finished. SO_ERROR holds the outcome, 0 for
            // success, and overwrites the EINPROGRESS still in err.
            socklen_t len = sizeof err;
            ::getsockopt(m_Fd, SOL_SOCKET, SO_ERROR, &err, &len);
            break;
        }
    }
    ::fcntl(m_Fd, F_SETFL, flags);
    if (err != 0) throw SocketError::FromErrno("connect to " + ip + ":" + std::to_string(port), err);
    {
        // The string may be read through RemoteEndPoint on another thread while it is being
        // replaced.
        std::lock_guard lock(m_EndPointMutex);
        m_RemoteEndPoint = ip + ":" + std::to_string(port);
    }
    // A Shutdown() that raced with the final step still wins.
    m_Connected.store(!ClosedLocally(), std::memory_order_release);
    if (ClosedLocally()) throw SocketError(ECANCELED, "connect: cancelled");
}

IoResult TcpSocket::Send(const void* data, std::size_t size) {
    for (;;) {
        const ssize_t n = ::send(m_Fd, data, size, MSG_NOSIGNAL);
        // The count may be smaller than size; sending the rest is up to the caller.
        if (n >= 0) return {static_cast<long>(n), 0};
        if (errno == EINTR) continue;
        const int err = errno;
        m_Connected.store(false, std::memory_order_release);
        return {-1, err};
    }
}

IoResult TcpSocket::Receive(void* data, std::size_t size) {
    for (;;) {
        const ssize_t n = ::recv(m_Fd, data, size, 0);
        if (n > 0) return {static_cast<long>(n), 0};
        if (n < 0 && errno == EINTR) continue;
        const int err = n < 0 ? errno : 0;
        m_Connected.store(false, std::memory_order_release);
        // An orderly end of stream gives {0, 0}, while a failure gives -1 with its errno, so
        // callers can tell them apart.
        return {n < 0 ? -1 : 0, err};
    }
}

void TcpSocket::Shutdown() {
    // Set before the descriptor is shut down, so a thread woken by that already sees
    // ClosedLocally() as true.
    m_Shutdown.store(true, std::memory_order_release);
    m_Connected.store(false, std::memory_order_release);
    ::shutdown(m_Fd, SHUT_RDWR);
    const std::uint64_t one = 1;
    // Nothing reads the eventfd, so the signal also reaches a Connect that starts polling only
    // after this write.
    [[maybe_unused]] const ssize_t n = ::write(m_WakeFd, &one, sizeof one);
}

std::string TcpSocket::RemoteEndPoint() const {
    std::lock_guard lock(m_EndPointMutex);
    return m_RemoteEndPoint;
}

}  // namespace platform
