/*
 * Opens a listening IPv4 socket next to an eventfd and waits for clients by polling both, so
 * another thread can end the wait by writing to the eventfd. Each accepted descriptor goes to
 * TcpSocket::Adopt, which owns it from then on. Close only sets a flag and signals; both
 * descriptors stay open until the destructor, so no thread may still be inside Accept when the
 * object is destroyed.
 */
#include "platform/net/tcp_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

TcpListener::TcpListener(const std::string& ip, std::uint16_t port, int backlog) : m_Ip(ip) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    if (::inet_pton(AF_INET, ip.c_str(), &addr.sin_addr) != 1)
        throw SocketError(EINVAL, "listen: '" + ip + "' is not an IPv4 address");
    m_Fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (m_Fd < 0) throw SocketError::FromErrno("socket", errno);
    m_WakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    const int one = 1;
    ::setsockopt(m_Fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (m_WakeFd < 0 || ::bind(m_Fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(m_Fd, backlog) != 0) {
        // Saved first, because the close calls below may overwrite errno.
        const int err = errno;
        ::close(m_Fd);
        if (m_WakeFd >= 0) ::close(m_WakeFd);
        throw SocketError::FromErrno("listen on " + ip + ":" + std::to_string(port), err);
    }
    // With port 0 the kernel chose the port during bind, so the real number is read back from the
    // socket.
    socklen_t len = sizeof addr;
    ::getsockname(m_Fd, reinterpret_cast<sockaddr*>(&addr), &len);
    m_Port = ntohs(addr.sin_port);
}

TcpListener::~TcpListener() {
    ::close(m_Fd);
    ::close(m_WakeFd);
}

std::shared_ptr<TcpSocket> TcpListener::Accept() {
    for (;;) {
        if (m_Closed.load(std::memory_order_acquire)) return nullptr;
        pollfd fds[2] = {{m_Fd, POLLIN, 0}, {m_WakeFd, POLLIN, 0}};
        const int rc = ::poll(fds, 2, -1);
        if (rc < 0 && errno == EINTR) continue;
        if (rc < 0) throw SocketError::FromErrno("poll", errno);
        // The eventfd is never read, so it stays readable and later calls also end with null.
        if (fds[1].revents != 0) return nullptr;
        if ((fds[0].revents & POLLIN) == 0) continue;
        const int fd = ::accept4(m_Fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) return TcpSocket::Adopt(fd);
        // Transient conditions of the accepted connection itself; try the next one.
        if (errno == EINTR || errno == ECONNABORTED || errno == EAGAIN || errno == EPROTO) continue;
        throw SocketError::FromErrno("accept", errno);
    }
}

void TcpListener::Close() {
    m_Closed.store(true, std::memory_order_release);
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_WakeFd, &one, sizeof one);
}

}  // namespace platform
