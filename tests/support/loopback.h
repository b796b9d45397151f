#pragma once
// Real sockets on loopback (port 0) for tests of the stream code, and a bounded wait for another thread.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/net/tcp_socket.h"

namespace testsupport {

// A connected pair of sockets on 127.0.0.1.
struct LoopbackPair {
    std::shared_ptr<platform::TcpSocket> client;
    std::shared_ptr<platform::TcpSocket> server;

    LoopbackPair();
};

// Reads exactly n bytes from s (or fewer when the peer ends the stream).
std::vector<std::uint8_t> ReadExactly(platform::TcpSocket& s, std::size_t n);
// Sends all of data (stops early when the socket fails).
void WriteAll(platform::TcpSocket& s, const std::vector<std::uint8_t>& data);

// Polls cond every millisecond until it holds or timeout passes; true when it became true.
bool WaitFor(const std::function<bool()>& cond, std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace testsupport
