/*
 * Builds a connected client and server socket inside one process and moves byte vectors between
 * them, looping over partial transfers. A receive or send that yields zero or fewer bytes ends its
 * loop quietly, so callers compare sizes; WaitFor bounds the wait on another thread's work.
 */
#include "support/loopback.h"

#include <thread>

#include "platform/net/tcp_listener.h"

namespace testsupport {

LoopbackPair::LoopbackPair() {
    platform::TcpListener listener("127.0.0.1", 0);
    client = platform::TcpSocket::Create();
    // Accepting on a second thread leaves this one free to connect; the join makes server visible
    // before the constructor returns.
    std::thread accept([&] { server = listener.Accept(); });
    client->Connect("127.0.0.1", listener.Port());
    accept.join();
}

std::vector<std::uint8_t> ReadExactly(platform::TcpSocket& s, std::size_t n) {
    std::vector<std::uint8_t> out(n);
    std::size_t got = 0;
    while (got < n) {
        const auto r = s.Receive(out.data() + got, n - got);
        if (r.bytes <= 0) break;
        got += static_cast<std::size_t>(r.bytes);
    }
    out.resize(got);
    return out;
}

void WriteAll(platform::TcpSocket& s, const std::vector<std::uint8_t>& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        const auto r = s.Send(data.data() + sent, data.size() - sent);
        if (r.bytes <= 0) return;
        sent += static_cast<std::size_t>(r.bytes);
    }
}

bool WaitFor(const std::function<bool()>& cond, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!cond()) {
        // cond is tested before the clock, so a zero timeout still gets one check.
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace testsupport
