#pragma once
// Receive ring: one worker thread reads the socket into an 8192-byte ring, the main thread drains it
// once per frame through the packet filter (when there is one) into the MessageReader. Exactly one
// writer (m_Wpos, including its wrap to 0) and one reader (_rpos); both positions are atomic.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <thread>

#include "net/message_reader.h"
#include "platform/net/tcp_socket.h"

class EncryptionFilter;

class PacketReceiver {
public:
    static constexpr std::uint32_t RECV_BUFFER_MAX = 8192;

    // The owner's current packet filter, or null (main thread).
    using FilterSource = std::function<EncryptionFilter*()>;
    // Raised on the receive thread with the socket-error text when the loop ends on a failure.
    using SocketErrorHandler = std::function<void(const std::string& error)>;

    // How long a full ring is waited out: retryDelay per retry, an error after maxRetries.
    struct Options {
        std::chrono::milliseconds retryDelay{5};
        int maxRetries = 1000;
    };

    PacketReceiver(std::unique_ptr<MessageReader> reader, FilterSource filter, SocketErrorHandler onError);
    PacketReceiver(std::unique_ptr<MessageReader> reader, FilterSource filter, SocketErrorHandler onError,
                   Options options);
    // Ends the receive loop: shuts the socket down if it is still alive, and joins the thread.
    ~PacketReceiver();
    PacketReceiver(const PacketReceiver&) = delete;
    PacketReceiver& operator=(const PacketReceiver&) = delete;

    // Starts the receive loop on a worker thread; the socket is held weakly.
    void startRecv(const std::shared_ptr<platform::TcpSocket>& socket);
    // Main thread: hands every byte received since the last call on, in order.
    void process();
    // Copies the whole array into the ring when it fits the free contiguous space (writer side: only
    // while no receive loop runs); otherwise logs "PacketReceiverTCP::recv(): no space!".
    void recv(std::span<const std::uint8_t> data);

    MessageReader& messageReader() { return *m_MessageReader; }
    // True while the receive loop runs.
    bool receiving() const { return m_Running.load(std::memory_order_acquire); }

private:
    void _asyncReceive();
    std::uint32_t freeSpace();
    void handOn(std::uint32_t from, std::uint32_t size);

    std::unique_ptr<MessageReader> m_MessageReader;
    std::array<std::uint8_t, RECV_BUFFER_MAX> m_Buffer{};
    std::atomic<std::uint32_t> m_Wpos{0};
    std::atomic<std::uint32_t> _rpos{0};
    std::weak_ptr<platform::TcpSocket> m_Socket;

    FilterSource m_Filter;
    SocketErrorHandler m_OnError;
    Options m_Options;
    std::atomic<bool> m_Stop{false};
    std::atomic<bool> m_Running{false};
    std::thread m_Thread;
};
