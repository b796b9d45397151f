/*
 * Runs the socket, listener and resolver against the real loopback interface, with no mocks.
 * Listeners bind port 0, so the system picks a free port, which is read back with Port(). The
 * wake-up tests start a blocking call in std::async, see it time out, then shut down or close the
 * object and wait for the future to become ready. Errors arrive in two forms: connecting and
 * resolving throw SocketError, while Send reports through its IoResult.
 */
#include "platform/net/tcp_socket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "platform/net/resolver.h"
#include "platform/net/tcp_listener.h"

namespace {

using namespace std::chrono_literals;

// Both ends of one loopback connection. The listener is declared first, so it exists before the
// client connects, and it stays open as long as the pair.
struct Pair {
    platform::TcpListener listener{"127.0.0.1", 0};
    std::shared_ptr<platform::TcpSocket> client = platform::TcpSocket::Create();
    std::shared_ptr<platform::TcpSocket> server;
    Pair() {
        // Accept waits on another thread while this one connects; get() then joins it, so server
        // is written on the constructing thread alone.
        auto accepted = std::async(std::launch::async, [this] { return listener.Accept(); });
        client->Connect("127.0.0.1", listener.Port());
        server = accepted.get();
    }
};

TEST(TcpSocket, ConnectSendReceiveAndEndPoints) {
    Pair p;
    ASSERT_TRUE(p.server);
    EXPECT_TRUE(p.client->Connected());
    EXPECT_EQ(p.client->RemoteEndPoint(), "127.0.0.1:" + std::to_string(p.listener.Port()));
    EXPECT_EQ(p.server->RemoteEndPoint().rfind("127.0.0.1:", 0), 0u);
    EXPECT_NE(p.client->Id(), p.server->Id());
    p.client->SetNoDelay(true);
    p.client->SetReceiveBufferSize(16384);
    p.client->SetSendBufferSize(16384);
    const char msg[] = "ping";
    EXPECT_EQ(p.client->Send(msg, 4).bytes, 4);
    char buf[8] = {};
    EXPECT_EQ(p.server->Receive(buf, sizeof buf).bytes, 4);
    EXPECT_STREQ(buf, "ping");
}

TEST(TcpSocket, RefusedConnectThrowsWithTheSystemText) {
    std::uint16_t port;
    {
        // Borrows a port that was free a moment ago. The listener is gone at the closing brace, so
        // a connect to that port should be refused.
        platform::TcpListener closed("127.0.0.1", 0);
        port = closed.Port();
    }
    auto s = platform::TcpSocket::Create();
    try {
        s->Connect("127.0.0.1", port);
        FAIL() << "connected to a closed port";
    } catch (const platform::SocketError& e) {
        EXPECT_EQ(e.Code(), ECONNREFUSED);
        EXPECT_NE(std::string(e.what()).find("Connection refused"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(s->Connected());
    EXPECT_THROW(s->Connect("not-an-ip", 80), platform::SocketError);
}

TEST(TcpSocket, ShutdownWakesABlockedReceiveAndIsOurOwnClose) {
    Pair p;
    auto pending = std::async(std::launch::async, [&] {
        char c;
        return p.client->Receive(&c, 1);
    });
    EXPECT_EQ(pending.wait_for(50ms), std::future_status::timeout);
    p.client->Shutdown();
    ASSERT_EQ(pending.wait_for(5s), std::future_status::ready);
    EXPECT_LE(pending.get().bytes, 0);
    EXPECT_TRUE(p.client->ClosedLocally());
    EXPECT_FALSE(p.client->Connected());
    EXPECT_FALSE(p.server->ClosedLocally());
}

TEST(TcpSocket, ShutdownCancelsAConnectThatHasNotFinished) {
    auto s = platform::TcpSocket::Create();
    s->Shutdown();
    EXPECT_THROW(s->Connect("127.0.0.1", 1), platform::SocketError);

    // A listener whose accept queue is full leaves further connects pending.
    platform::TcpListener full("127.0.0.1", 0, 0);
    std::vector<std::shared_ptr<platform::TcpSocket>> fillers;
    std::shared_ptr<platform::TcpSocket> blocked;
    std::future<std::string> outcome;
    // Tries up to 16 connects, one at a time. One still running after 200 ms is taken as stuck
    // behind the full queue and ends the loop; finished ones are held in fillers.
    for (int i = 0; i < 16 && !blocked; ++i) {
        auto c = platform::TcpSocket::Create();
        auto attempt = std::async(std::launch::async, [c, port = full.Port()]() -> std::string {
            try {
                c->Connect("127.0.0.1", port);
                return "connected";
            } catch (const platform::SocketError& e) {
                return e.what();
            }
        });
        if (attempt.wait_for(200ms) == std::future_status::timeout) {
            blocked = c;
            // The future has to leave the loop body: the destructor of a std::async future waits
            // for its task, so dropping it here would block until the connect ended.
            outcome = std::move(attempt);
        } else {
            fillers.push_back(c);
        }
    }
    if (!blocked) GTEST_SKIP() << "the kernel completed every connect; nothing left to cancel";
    blocked->Shutdown();
    ASSERT_EQ(outcome.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(outcome.get(), "connect: cancelled");
}

TEST(TcpSocket, SendToAVanishedPeerIsAnErrorNotASignal) {
    Pair p;
    p.server.reset();
    const char data[1024] = {};
    platform::IoResult r;
    // The first sends after the close can succeed, because they just fill the local buffer; the
    // peer's reset makes a later one fail. The 1 ms pause gives that reset time to arrive.
    for (int i = 0; i < 1000 && r.Ok(); ++i) {
        r = p.client->Send(data, sizeof data);
        if (r.Ok()) std::this_thread::sleep_for(1ms);
    }
    ASSERT_FALSE(r.Ok());
    EXPECT_TRUE(r.error == EPIPE || r.error == ECONNRESET) << r.Message();
    EXPECT_FALSE(p.client->Connected());
}

TEST(TcpListener, CloseWakesAccept) {
    platform::TcpListener l("127.0.0.1", 0);
    EXPECT_GT(l.Port(), 0);
    auto accepted = std::async(std::launch::async, [&] { return l.Accept(); });
    EXPECT_EQ(accepted.wait_for(50ms), std::future_status::timeout);
    l.Close();
    ASSERT_EQ(accepted.wait_for(5s), std::future_status::ready);
    // A closed listener makes Accept return null rather than throw.
    EXPECT_EQ(accepted.get(), nullptr);
}

TEST(Resolver, ResolvesLocalhostAndReportsUnknownNames) {
    const auto localhost = platform::ResolveIPv4("localhost");
    ASSERT_FALSE(localhost.empty());
    EXPECT_EQ(localhost.front().rfind("127.", 0), 0u);
    EXPECT_EQ(platform::ResolveIPv4("127.0.0.1"), std::vector<std::string>{"127.0.0.1"});
    EXPECT_THROW(platform::ResolveIPv4("no-such-host.invalid"), platform::SocketError);
}

}  // namespace
