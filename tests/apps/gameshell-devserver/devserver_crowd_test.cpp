// The development servers under a crowd: every client of a burst of simultaneous connections gets in and
// is answered, rather than timing out behind a short listen queue.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "gameshell-devserver/cdn_server.h"
#include "net/devserver/tcp_command_line.h"

namespace {

// The listen backlog of the socket listening on port, as the kernel reports it (ss's Send-Q column).
int ListenBacklog(int port) {
    // -H drops the header, -l and -t keep listening TCP sockets, and -n prints numeric ports, so
    // the first line of output is already the row wanted.
    const std::string command = "ss -Hltn 'sport = :" + std::to_string(port) + "'";
    FILE* out = ::popen(command.c_str(), "r");
    if (!out) return -1;
    char state[32] = {}, local[128] = {};
    int recvQ = -1, sendQ = -1;
    // The widths 31 and 127 leave room for the terminating zero in the buffers. With no matching
    // socket there is nothing to scan, so fewer than four fields are read and the answer is -1,
    // which fails the comparison with 2000.
    const int fields = std::fscanf(out, "%31s %d %d %127s", state, &recvQ, &sendQ, local);
    ::pclose(out);
    return fields == 4 ? sendQ : -1;
}

// The connect normally returns before the handshake is over, so its result is not looked at here.
// The caller waits for the socket to become writable and then reads SO_ERROR. It also owns the
// descriptor.
int ConnectNonBlocking(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    return fd;
}

TEST(DevServerCrowd, BothServersListenWithTheSystemsMaximumBacklog) {
    devserver::TcpCommandLine cl;
    cl.address = "127.0.0.1:0";
    auto tcp = devserver::StartTcpServer(cl, nullptr);
    ASSERT_NE(tcp, nullptr);
    // Linux caps the backlog a program asks for at net.core.somaxconn, so this needs a host whose
    // limit is at least 2000. The bound equals the number of clients in the next test.
    EXPECT_GE(ListenBacklog(tcp->Port()), 2000) << "game server";

    devserver::CdnServerOptions options;
    options.root = std::filesystem::temp_directory_path();
    devserver::CdnServer cdn(options);
    EXPECT_GE(ListenBacklog(cdn.Start("127.0.0.1", 0)), 2000) << "CDN";
}

TEST(DevServerCrowd, TwoThousandSimultaneousGameClientsAreAllAnswered) {
    devserver::TcpCommandLine cl;
    cl.address = "127.0.0.1:0";
    auto server = devserver::StartTcpServer(cl, nullptr);
    ASSERT_NE(server, nullptr);

    constexpr int kClients = 2000;
    // Every connect is issued before any is served, as a crowd arriving at once does.
    std::vector<int> fds;
    for (int i = 0; i < kClients; ++i) fds.push_back(ConnectNonBlocking(server->Port()));

    // MSG_CONNECT_REQ: account 7, user "u"; the server answers MSG_CONNECT_RSP (102) with an empty body.
    const unsigned char request[] = {101, 0, 10, 0, 7, 0, 0, 0, 0, 0, 0, 0, 'u', 0};
    // Each client moves from connecting to sent to answered, and these two flags decide which
    // event it is polled for.
    std::vector<bool> sent(kClients, false), answered(kClients, false);
    std::vector<std::vector<unsigned char>> received(kClients);
    int done = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (done < kClients && std::chrono::steady_clock::now() < deadline) {
        // Rebuilt on each pass without the answered clients, so a position in polls is not a
        // client number; index maps it back.
        std::vector<pollfd> polls;
        std::vector<int> index;
        for (int i = 0; i < kClients; ++i) {
            if (answered[i]) continue;
            polls.push_back({fds[i], static_cast<short>(sent[i] ? POLLIN : POLLOUT), 0});
            index.push_back(i);
        }
        // A wait of at most one second lets the loop look at the deadline again even when no
        // socket stirs.
        if (::poll(polls.data(), polls.size(), 1000) <= 0) continue;
        for (std::size_t p = 0; p < polls.size(); ++p) {
            const int i = index[p];
            if (polls[p].revents == 0) continue;
            if (!sent[i]) {
                // A socket also becomes writable when its connect has failed, so SO_ERROR is what
                // tells success from a refusal or timeout.
                int err = 0;
                socklen_t len = sizeof err;
                ::getsockopt(fds[i], SOL_SOCKET, SO_ERROR, &err, &len);
                ASSERT_EQ(err, 0) << "client " << i << " could not connect: " << std::strerror(err);
                ASSERT_EQ(::send(fds[i], request, sizeof request, MSG_NOSIGNAL), ssize_t(sizeof request));
                sent[i] = true;
                continue;
            }
            unsigned char buf[512];
            const ssize_t n = ::recv(fds[i], buf, sizeof buf, 0);
            // 0 means that the server closed the connection and -1 that it was reset or failed;
            // either way this client was not served.
            ASSERT_GT(n, 0) << "client " << i << " was dropped";
            received[i].insert(received[i].end(), buf, buf + n);
            // TCP may deliver the reply in pieces, so bytes are gathered until the four-byte
            // header is complete. The shift binds tighter than the or: 102 | 0 << 8 is 102.
            if (received[i].size() >= 4) {
                EXPECT_EQ(received[i][0] | received[i][1] << 8, 102) << "client " << i;
                answered[i] = true;
                ++done;
            }
        }
    }
    EXPECT_EQ(done, kClients) << "clients answered before the deadline";
    for (int fd : fds) ::close(fd);
}

}  // namespace
