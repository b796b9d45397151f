#include "net/packet_sender.h"

#include <algorithm>
#include <cstring>

#include "net/memory_stream.h"
#include "platform/core/log.h"

PacketSender::PacketSender(SocketSource source, SocketErrorHandler onError)
    : m_Source(std::move(source)), m_OnError(std::move(onError)) {}

PacketSender::~PacketSender() {
    {
        std::lock_guard lock(_sendingObj);
        m_Quit = true;
    }
    m_Wake.notify_all();
    if (m_Thread.joinable()) m_Thread.join();
}

bool PacketSender::sending() const {
    std::lock_guard lock(_sendingObj);
    return _sending;
}

std::uint64_t PacketSender::pending() const {
    std::lock_guard lock(_sendingObj);
    return _wpos - _spos;
}

void PacketSender::dropPending() {
    _spos = _wpos;
}

bool PacketSender::send(const MemoryStream& stream) {
    const std::int32_t n = stream.length();
    if (n <= 0) return true;
    const auto target = m_Source ? m_Source() : nullptr;
    const std::uint64_t targetId = target ? target->Id() : 0;

    std::unique_lock lock(_sendingObj);
    if (targetId != m_TargetId) {
        // Whatever is still queued was meant for a connection that is gone. A socket send of those bytes
        // may still be running; their part of the ring is reused only after it returned.
        m_SendDone.wait(lock, [this] { return !m_InFlight; });
        dropPending();
        m_TargetId = targetId;
    }
    if (!_sending && _wpos == _spos) {
        _wpos = 0;
        _spos = 0;
    }
    const std::uint32_t w = static_cast<std::uint32_t>(_wpos % SEND_BUFFER_MAX);
    const std::uint32_t s = static_cast<std::uint32_t>(_spos % SEND_BUFFER_MAX);
    const std::uint32_t space = s > w ? s - w - 1 : SEND_BUFFER_MAX + s - w - 1;
    if (static_cast<std::uint32_t>(n) > space) {
        platform::Log::Error("PacketSender::send no space, Please adjust 'SEND_BUFFER_MAX'! data(" +
                             std::to_string(n) + ") > space(" + std::to_string(space) +
                             "), wpos=" + std::to_string(_wpos) + ", spos=" + std::to_string(_spos));
        return false;
    }
    const std::uint8_t* src = stream.data().data() + stream.rpos;
    const std::uint32_t first = std::min<std::uint32_t>(static_cast<std::uint32_t>(n), SEND_BUFFER_MAX - w);
    std::memcpy(_buffer.data() + w, src, first);
    if (first < static_cast<std::uint32_t>(n)) std::memcpy(_buffer.data(), src + first, n - first);
    _wpos += static_cast<std::uint64_t>(n);

    if (_sending) return true;
    _sending = true;
    m_StartRequested = true;
    if (!m_Thread.joinable()) m_Thread = std::thread([this] { worker(); });
    lock.unlock();
    m_Wake.notify_one();
    return true;
}

void PacketSender::worker() {
    std::unique_lock lock(_sendingObj);
    for (;;) {
        m_Wake.wait(lock, [this] { return m_StartRequested || m_Quit; });
        if (m_Quit) return;
        m_StartRequested = false;
        std::string error;
        try {
            error = runLoop(lock);
        } catch (const std::exception& e) {
            if (!lock.owns_lock()) lock.lock();
            platform::Log::Warning(std::string("PacketSender::_onSent Exception! ") + e.what());
            m_InFlight = false;
            m_SendDone.notify_all();
            dropPending();
            _sending = false;
        }
        if (!error.empty() && m_OnError) {
            // Reported without the send lock, so a handler may queue or take other locks freely.
            lock.unlock();
            m_OnError(error);
            lock.lock();
        }
    }
}

// Holds the lock on entry and on return. The lock is not held during the blocking socket send: producers
// only ever write the free part of the ring, never the pending bytes being sent, so a peer that stops
// reading fills the ring (and send() refuses) instead of blocking the thread that queues.
// Returns the error text of a failed send, else empty.
std::string PacketSender::runLoop(std::unique_lock<std::mutex>& lock) {
    for (;;) {
        const auto socket = m_Source ? m_Source() : nullptr;
        if (!socket || socket->Id() != m_TargetId) {
            platform::Log::Warning("PacketSender::_asyncSend(): network interface invalid!");
            dropPending();
            _sending = false;
            return {};
        }
        const std::uint32_t s = static_cast<std::uint32_t>(_spos % SEND_BUFFER_MAX);
        const std::uint64_t pendingBytes = _wpos - _spos;
        const std::size_t chunk =
            static_cast<std::size_t>(std::min<std::uint64_t>(pendingBytes, SEND_BUFFER_MAX - s));
        m_InFlight = true;
        lock.unlock();
        const platform::IoResult r = socket->Send(_buffer.data() + s, chunk);
        lock.lock();
        m_InFlight = false;
        m_SendDone.notify_all();
        if (!r.Ok()) {
            dropPending();
            _sending = false;
            if (socket->ClosedLocally()) {
                // Our own Close, not a network failure: nothing to report.
                platform::Log::Warning("PacketSender::_asyncSend(): network interface invalid!");
                return {};
            }
            const std::string error = r.Message();
            platform::Log::Error("PacketSender::_asyncSend(): send data error, disconnect from '" +
                                 socket->RemoteEndPoint() + "'! error = '" + error + "'");
            return error;
        }
        _spos += static_cast<std::uint64_t>(r.bytes);
        if (_spos == _wpos) {
            _sending = false;
            return {};
        }
    }
}
