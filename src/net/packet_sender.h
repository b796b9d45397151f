#pragma once
// Send ring: the main thread queues whole frames, one worker thread writes them to the socket.
// Queued bytes belong to the connection that was current when they were queued; bytes left over when a
// send loop stops, or meant for a connection that has since been replaced, are dropped and never reach
// a later connection.
#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/net/tcp_socket.h"

class MemoryStream;

class PacketSender {
public:
    static constexpr std::uint32_t SEND_BUFFER_MAX = 8192;

    // The socket frames may go to now: null unless the owner is alive and its socket is present,
    // connected and not connecting. Called on the main thread and on the send thread.
    using SocketSource = std::function<std::shared_ptr<platform::TcpSocket>()>;
    // Raised on the send thread with the error text after a failed socket send.
    using SocketErrorHandler = std::function<void(const std::string& error)>;

    PacketSender(SocketSource source, SocketErrorHandler onError);
    virtual ~PacketSender();
    PacketSender(const PacketSender&) = delete;
    PacketSender& operator=(const PacketSender&) = delete;

    // Queues the stream's unread bytes (the stream is not changed) and makes sure a send loop runs.
    // False, with nothing queued, when the frame does not fit the free space of the ring.
    virtual bool send(const MemoryStream& stream);

    // True while a send loop is active.
    bool sending() const;
    // Bytes queued and not yet sent.
    std::uint64_t pending() const;

private:
    void worker();
    std::string runLoop(std::unique_lock<std::mutex>& lock);
    void dropPending();

    SocketSource m_Source;
    SocketErrorHandler m_OnError;

    std::array<std::uint8_t, SEND_BUFFER_MAX> _buffer{};
    std::uint64_t _wpos = 0;  // running count of bytes queued
    std::uint64_t _spos = 0;  // running count of bytes sent (or dropped)
    mutable std::mutex _sendingObj;
    bool _sending = false;
    std::uint64_t m_TargetId = 0;  // socket the queued bytes are meant for

    // The send loop runs on one long-lived worker that start requests wake, instead of a thread per burst.
    std::condition_variable m_Wake;
    std::condition_variable m_SendDone;
    bool m_InFlight = false;  // a socket send of pending bytes runs without the lock
    bool m_StartRequested = false;
    bool m_Quit = false;
    std::thread m_Thread;
};
