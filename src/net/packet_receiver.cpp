/*
 * Carries bytes from a socket to a MessageReader across two threads that share a ring and its two
 * positions without a lock. startRecv launches _asyncReceive, which asks freeSpace for a
 * contiguous gap, lets the socket write straight into it and then advances m_Wpos. process passes
 * the bytes between _rpos and m_Wpos to handOn and then advances _rpos, which gives the writer its
 * space back. Equal positions mean an empty ring, so the writer must not catch up with the reader
 * from behind.
 */
#include "net/packet_receiver.h"

#include <cstring>

#include "net/encryption_filter.h"
#include "platform/core/log.h"

PacketReceiver::PacketReceiver(std::unique_ptr<MessageReader> reader, FilterSource filter,
                               SocketErrorHandler onError)
    : PacketReceiver(std::move(reader), std::move(filter), std::move(onError), Options{}) {}

PacketReceiver::PacketReceiver(std::unique_ptr<MessageReader> reader, FilterSource filter,
                               SocketErrorHandler onError, Options options)
    : m_MessageReader(std::move(reader)),
      m_Filter(std::move(filter)),
      m_OnError(std::move(onError)),
      m_Options(options) {
    // A null reader is replaced here, which lets messageReader() and handOn dereference it
    // unchecked.
    if (!m_MessageReader) m_MessageReader = std::make_unique<MessageReader>();
}

PacketReceiver::~PacketReceiver() {
    // Set before the shutdown, so that a Receive that returns because of it finds the flag and the
    // loop ends without calling m_OnError.
    m_Stop.store(true, std::memory_order_release);
    if (auto socket = m_Socket.lock()) socket->Shutdown();
    if (m_Thread.joinable()) m_Thread.join();
}

void PacketReceiver::startRecv(const std::shared_ptr<platform::TcpSocket>& socket) {
    // A finished thread stays joinable until it is joined, so this also refuses a second start
    // after the loop has ended.
    if (m_Thread.joinable()) return;
    m_Socket = socket;
    // Set before the thread exists: receiving() is true as soon as this call returns, and the
    // thread's final false cannot be overwritten.
    m_Running.store(true, std::memory_order_release);
    m_Thread = std::thread([this] {
        try {
            _asyncReceive();
        } catch (const std::exception& e) {
            platform::Log::Warning(std::string("PacketReceiver::_onRecv Exception! ") + e.what());
        }
        m_Running.store(false, std::memory_order_release);
    });
}

// Writer side. Free contiguous bytes at m_Wpos, wrapping the write position to 0 at the ring's end once
// the reader has moved off 0; a ring written to its end while the reader is at 0 is full.
std::uint32_t PacketReceiver::freeSpace() {
    std::uint32_t w = m_Wpos.load(std::memory_order_relaxed);
    const std::uint32_t r = _rpos.load(std::memory_order_acquire);
    // Wrapping while the reader is at 0 would make the positions equal, and 8192 unread bytes
    // would look like an empty ring.
    if (w == RECV_BUFFER_MAX && r != 0) {
        w = 0;
        m_Wpos.store(0, std::memory_order_release);
    }
    // Behind the reader one byte stays unused so that w cannot reach r: w = 100, r = 300 gives
    // 199. Otherwise the gap runs to the ring's end: w = 8000, r = 300 gives 192.
    return w < r ? r - w - 1 : RECV_BUFFER_MAX - w;
}

void PacketReceiver::_asyncReceive() {
    for (;;) {
        const auto socket = m_Socket.lock();
        if (!socket || m_Stop.load(std::memory_order_acquire)) {
            platform::Log::Info("PacketReceiver:_asyncReceive Ending.");
            return;
        }
        std::uint32_t space = freeSpace();
        // The first pass checks again at once, later ones sleep first. The defaults allow 1000
        // sleeps of 5 ms, so the loop gives up after about five seconds without space.
        for (int retries = 0; space == 0; space = freeSpace()) {
            if (m_Stop.load(std::memory_order_acquire) || socket->ClosedLocally()) {
                platform::Log::Info("PacketReceiver:_asyncReceive Ending.");
                return;
            }
            if (retries > m_Options.maxRetries) {
                platform::Log::Warning("PacketReceive::_asyncReceive: no space!");
                // The connection cannot go on without its reader; end it before reporting.
                socket->Shutdown();
                if (m_OnError) m_OnError("err_networksocketnospace");
                return;
            }
            if (retries > 0) {
                platform::Log::Warning(
                    "PacketReceiverTCP::_asyncReceive(): waiting for space, Please adjust 'RECV_BUFFER_MAX'! "
                    "retries=" +
                    std::to_string(retries));
                std::this_thread::sleep_for(m_Options.retryDelay);
            }
            ++retries;
        }
        const std::uint32_t w = m_Wpos.load(std::memory_order_relaxed);
        const platform::IoResult r = socket->Receive(m_Buffer.data() + w, space);
        if (r.bytes <= 0) {
            if (socket->ClosedLocally() || m_Stop.load(std::memory_order_acquire)) {
                // Our own Close: the connection's owner already knows.
                platform::Log::Info("PacketReceiver:_asyncReceive Ending.");
                return;
            }
            if (r.Ok()) {
                platform::Log::Warning("PacketReceive::_asyncReceive receive 0 bytes, disconnect from '" +
                                       socket->RemoteEndPoint() + "'!");
                if (m_OnError) m_OnError("err_networkdisconnect");
            } else {
                const std::string error = r.Message();
                platform::Log::Warning("PacketReceive::_asyncReceive: receive error, disconnect from '" +
                                       socket->RemoteEndPoint() + "'! error = '" + error + "'");
                if (m_OnError) m_OnError(error);
            }
            return;
        }
        // The release store publishes the new bytes with the position; process loads m_Wpos with
        // acquire and so sees them written.
        m_Wpos.store(w + static_cast<std::uint32_t>(r.bytes), std::memory_order_release);
    }
}

void PacketReceiver::handOn(std::uint32_t from, std::uint32_t size) {
    // Occurs when the reader stands at the ring's end and the writer has wrapped: r = 8192, w = 0
    // leaves both parts empty.
    if (size == 0) return;
    if (EncryptionFilter* filter = m_Filter ? m_Filter() : nullptr)
        filter->recv(*m_MessageReader, m_Buffer.data(), from, size);
    else
        m_MessageReader->process(m_Buffer.data(), from, size);
}

void PacketReceiver::process() {
    const std::uint32_t w = m_Wpos.load(std::memory_order_acquire);
    const std::uint32_t r = _rpos.load(std::memory_order_relaxed);
    if (r < w) {
        handOn(r, w - r);
    } else if (w < r) {
        // The writer wraps only from the very end, so unread bytes fill the ring up to there: r =
        // 8000, w = 100 hands on 192 bytes, then 100.
        handOn(r, RECV_BUFFER_MAX - r);
        handOn(0, w);
    }
    // Stored last, because from here on the writer may overwrite the bytes that handOn was
    // reading.
    _rpos.store(w, std::memory_order_release);
}

void PacketReceiver::recv(std::span<const std::uint8_t> data) {
    const std::uint32_t space = freeSpace();
    if (data.size() >= space) {
        platform::Log::Error("PacketReceiverTCP::recv(): no space!");
        return;
    }
    const std::uint32_t w = m_Wpos.load(std::memory_order_relaxed);
    std::memcpy(m_Buffer.data() + w, data.data(), data.size());
    m_Wpos.store(w + static_cast<std::uint32_t>(data.size()), std::memory_order_release);
}
