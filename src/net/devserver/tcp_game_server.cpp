/*
 * Runs a development game server with one accept thread and one thread per connection.
 * acceptLoop() creates each Connection and starts serve() on it, where received bytes pass through
 * the optional filter and the MessageReader to onFrame, and replies and ticks go back out through
 * writeFrame on that same thread. m_Mutex guards what threads share: the connection list, the
 * default faults and the coin totals. A connection's own faults, ticks and closing flag are used
 * by its thread alone once it runs, so they need no lock.
 */
#include "net/devserver/tcp_game_server.h"

#include <poll.h>

#include <chrono>
#include <cstring>
#include <random>

#include "net/blowfish_filter.h"
#include "net/message_reader.h"
#include "net/net_message_type.h"
#include "xluaplus/codec.h"

namespace devserver {

namespace {

using Clock = std::chrono::steady_clock;
using xluaplus::Value;

// Wall-clock time for the messages. Ticks are scheduled on the steady Clock instead, so setting
// the system time does not disturb them.
std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Used for log lines, so a value that JSON cannot express must not end the connection with an
// exception.
std::string Describe(const Value& v) {
    try {
        return xluaplus::ToJson(v).dump();
    } catch (const std::exception&) {
        return "(value without a JSON form)";
    }
}

// Null unless v is a map with a string under "cmd". The result points into v and is valid only
// while v lives unchanged.
const std::string* Cmd(const Value& v) {
    if (v.GetKind() != Value::Kind::Map) return nullptr;
    const Value* cmd = v.Find(Value::Key(std::string("cmd")));
    if (cmd == nullptr || cmd->GetKind() != Value::Kind::String) return nullptr;
    return &cmd->AsString();
}

// A field of another kind counts as missing, so a text in "seq" yields the fallback. Callers use
// it after Cmd() has shown that v is a map.
std::int64_t IntField(const Value& v, const std::string& key, std::int64_t fallback) {
    const Value* f = v.Find(Value::Key(key));
    return f != nullptr && f->GetKind() == Value::Kind::Int ? f->AsInt() : fallback;
}

}  // namespace

// Kept behind a unique_ptr, so its address holds while the list grows and the connection's thread
// can work through a plain pointer.
struct TcpGameServer::Connection {
    int number = 0;
    std::shared_ptr<platform::TcpSocket> socket;
    std::thread thread;
    // Set as the thread's last act, which tells the accept loop that a join will not wait long.
    std::atomic<bool> done{false};

    TcpFaults faults;
    // Null when the server has no key; frames then travel in plain form.
    std::unique_ptr<BlowfishFilter> filter;
    // Counts what writeFrame sent, for close_after; garbage bytes are not included.
    int framesWritten = 0;
    // Once true, writeFrame drops its frames and the receive loop ends after the current chunk.
    bool closing = false;
    // Empty until a connect request names the user; the coin totals are kept under it.
    std::string user;
    // Ticks: interval (0 = none), how many are left (-1 = no end), when the next is due, its number.
    int tickMs = 0;
    std::int64_t ticksLeft = -1;
    Clock::time_point nextTick{};
    std::int64_t tickNumber = 0;
};

TcpGameServer::TcpGameServer(TcpServerOptions options) : m_Options(std::move(options)) {}

// The threads use this object, so they have to end before its members go.
TcpGameServer::~TcpGameServer() {
    Stop();
}

// Called from the accept thread and the connection threads with m_Mutex free, so the callback must
// bear concurrent calls.
void TcpGameServer::log(const std::string& line) const {
    if (m_Options.log) m_Options.log(line);
}

void TcpGameServer::Start(const std::string& host, int port) {
    // The listener is created on the caller's thread, so an address that cannot be bound throws to
    // the caller before the accept thread exists.
    m_Listener = std::make_unique<platform::TcpListener>(host, static_cast<std::uint16_t>(port));
    m_AcceptThread = std::thread([this] { acceptLoop(); });
}

// Closing the listener is what ends acceptLoop(), and joining it first means that no connection
// can be added afterwards. A second call, as from the destructor, finds nothing left to join.
void TcpGameServer::Stop() {
    if (m_Listener) m_Listener->Close();
    if (m_AcceptThread.joinable()) m_AcceptThread.join();
    std::vector<std::unique_ptr<Connection>> connections;
    {
        std::lock_guard lock(m_Mutex);
        // The list is moved out and the lock released before the joins, because a connection
        // thread may itself need m_Mutex for an ad_reward and would otherwise wait forever.
        connections.swap(m_Connections);
    }
    // All sockets are shut down before the first join, so the threads wake from poll() and wind
    // down together instead of one after another.
    for (auto& c : connections) c->socket->Shutdown();
    for (auto& c : connections)
        if (c->thread.joinable()) c->thread.join();
}

std::uint16_t TcpGameServer::Port() const {
    return m_Listener ? m_Listener->Port() : 0;
}

std::string TcpGameServer::Address() const {
    return m_Listener ? m_Listener->Ip() + ":" + std::to_string(m_Listener->Port()) : std::string();
}

// Reaches connections accepted from now on. Those already open work on the copy they took when
// accepted.
void TcpGameServer::SetFaults(const TcpFaults& faults) {
    std::lock_guard lock(m_Mutex);
    m_Options.faults = faults;
}

void TcpGameServer::acceptLoop() {
    for (;;) {
        std::shared_ptr<platform::TcpSocket> socket;
        try {
            socket = m_Listener->Accept();
        } catch (const std::exception& e) {
            log(std::string("tcp accept failed: ") + e.what());
            continue;
        }
        if (!socket) return;
        // Without Nagle's algorithm the single bytes of byte_by_byte leave at once instead of
        // being gathered into larger segments.
        socket->SetNoDelay(true);
        auto c = std::make_unique<Connection>();
        c->number = ++m_Accepted;
        c->socket = socket;
        // Stays valid after the unique_ptr moves into the list, since the object itself does not
        // move.
        Connection* raw = c.get();
        {
            std::lock_guard lock(m_Mutex);
            c->faults = m_Options.faults;
            // Reap the connections that have ended.
            std::erase_if(m_Connections, [](std::unique_ptr<Connection>& old) {
                if (!old->done.load()) return false;
                // Joining with m_Mutex held cannot deadlock, because a thread that has set done no
                // longer takes the lock. Ended connections wait in the list until the next accept
                // or Stop().
                old->thread.join();
                return true;
            });
            m_Connections.push_back(std::move(c));
        }
        ++m_Open;
        log("tcp #" + std::to_string(raw->number) + " connected from " + socket->RemoteEndPoint());
        // Assigned after the entry is in the list and without the lock. Only this thread reaps
        // entries, and Stop() joins it before touching them, so neither meets a half-assigned
        // thread.
        raw->thread = std::thread([this, raw] {
            // An exception that left the thread function would terminate the process; here it
            // costs one connection.
            try {
                serve(*raw);
            } catch (const std::exception& e) {
                log("tcp #" + std::to_string(raw->number) + " failed: " + e.what());
            }
            raw->socket->Shutdown();
            --m_Open;
            log("tcp #" + std::to_string(raw->number) + " closed");
            // Must stay last, since the accept loop may join this thread and free the Connection
            // as soon as it sees done.
            raw->done.store(true);
        });
    }
}

void TcpGameServer::serve(Connection& c) {
    const std::string tag = "tcp #" + std::to_string(c.number) + " ";
    // Each connection builds its own filter, because buffered partial envelopes and the failed
    // state belong to one stream.
    if (m_Options.blowfishKey) c.filter = std::make_unique<BlowfishFilter>(*m_Options.blowfishKey);
    // Seeded with the connection number, so the garbage bytes of connection N are the same in each
    // run.
    std::mt19937 rng(static_cast<std::uint32_t>(c.number));

    auto writeRaw = [&](const std::vector<std::uint8_t>& bytes) {
        if (c.faults.byteByByte) {
            for (std::uint8_t b : bytes) {
                if (!c.socket->Send(&b, 1).Ok()) return false;
                if (c.faults.byteDelayMs > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(c.faults.byteDelayMs));
            }
            return true;
        }
        std::size_t sent = 0;
        // A send may take only part of the data, so the rest is offered again until all of it is
        // gone.
        while (sent < bytes.size()) {
            const auto r = c.socket->Send(bytes.data() + sent, bytes.size() - sent);
            if (!r.Ok()) return false;
            sent += static_cast<std::size_t>(r.bytes);
        }
        return true;
    };
    // A frame, or only its head when announcing a body that never follows.
    auto writeFrame = [&](std::uint16_t id, const std::string& body,
                          const std::vector<std::uint8_t>* rawHead) {
        if (c.closing) return;
        if (c.faults.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(c.faults.delayMs));
        MemoryStream s;
        // A raw head goes out as it stands; id and body are ignored.
        if (rawHead) {
            s.append(*rawHead, 0, static_cast<std::uint32_t>(rawHead->size()));
        } else {
            s.writeUint16(id);
            // A 16-bit length of 0xFFFF announces a 32-bit length after it. A body of 65534 bytes
            // still gets the short 4-byte head, and one of 65535 the long 8-byte head.
            if (body.size() >= 0xFFFF) {
                s.writeUint16(0xFFFF);
                s.writeUint32(static_cast<std::uint32_t>(body.size()));
            } else {
                s.writeUint16(static_cast<std::uint16_t>(body.size()));
            }
            s.append(reinterpret_cast<const std::uint8_t*>(body.data()), 0,
                     static_cast<std::uint32_t>(body.size()));
        }
        // Runs on the finished frame, because it replaces the contents of s with the envelope.
        if (c.filter) c.filter->encrypt(s);
        if (!writeRaw(s.getbuffer())) {
            c.closing = true;
            return;
        }
        ++c.framesWritten;
        // With close_after=3 the third frame is still written in full and closing takes effect
        // after it. The count runs from the start of the connection, so a limit set later that is
        // already passed closes after the next frame.
        if (c.faults.closeAfter > 0 && c.framesWritten >= c.faults.closeAfter) {
            log(tag + "closing after " + std::to_string(c.framesWritten) + " frames (fault close_after)");
            c.closing = true;
        }
    };
    auto sendMessage = [&](const Value& v) {
        // The test saves building the JSON text when nobody receives the log.
        if (m_Options.log) log(tag + "-> 104 " + Describe(v));
        writeFrame(ToMessageId(NET_MESSAGE_TYPE::MSG_REMOTE_S2C), xluaplus::Encode(v), nullptr);
    };
    // Shared by the connect answer and the run-time fault request, so a fault that is still set is
    // injected again at the next request.
    auto injectAfterAccept = [&] {
        if (c.faults.strayIds) {
            log(tag + "-> 100 and 103 (fault stray_ids)");
            writeFrame(ToMessageId(NET_MESSAGE_TYPE::MSG_CONNECT_STOP), "stray", nullptr);
            writeFrame(ToMessageId(NET_MESSAGE_TYPE::MSG_REMOTE_C2S), xluaplus::Encode(Value("stray")),
                       nullptr);
        }
        if (c.faults.oversize) {
            log(tag + "-> frame announcing 2147483647 bytes (fault oversize)");
            // Uses the long head form of writeFrame: FF FF in the short length, then 0x7FFFFFFF
            // with the low byte first. Three body bytes follow and no more, so the receiver is
            // left waiting unless it refuses the length.
            const std::vector<std::uint8_t> head = {104,  0,    0xFF, 0xFF, 0xFF, 0xFF,
                                                    0xFF, 0x7F, 'x',  'y',  'z'};
            writeFrame(104, {}, &head);
        }
        if (c.faults.garbage > 0) {
            log(tag + "-> " + std::to_string(c.faults.garbage) + " garbage bytes (fault garbage)");
            std::vector<std::uint8_t> junk(static_cast<std::size_t>(c.faults.garbage));
            for (auto& b : junk) b = static_cast<std::uint8_t>(rng());
            // Written past writeFrame, so the bytes are neither enciphered nor held back by
            // delay_ms.
            if (!writeRaw(junk)) c.closing = true;
        }
    };
    // Rewrites the message's fields as fault text so that ApplyTcpFaults does the checking:
    // delay_ms = 50 and oversize = true become "delay_ms=50," and "oversize=1,". A value of
    // another kind leaves the bare name, which sets a flag but is an error for a count.
    auto applyRunTimeFaults = [&](const Value& v) {
        std::string faultText;
        for (const auto& [key, value] : v.AsMap()) {
            const auto* name = std::get_if<std::string>(&key);
            if (name == nullptr || *name == "cmd") continue;
            faultText += *name;
            if (value.GetKind() == Value::Kind::Int) faultText += "=" + std::to_string(value.AsInt());
            if (value.GetKind() == Value::Kind::Bool) faultText += value.AsBool() ? "=1" : "=0";
            faultText += ",";
        }
        ApplyTcpFaults(c.faults, faultText);
        // The confirmation goes out before closing is set, since writeFrame sends nothing after
        // that. It is already subject to the new faults, such as delay_ms.
        sendMessage(
            Value(Value::Map{{std::string("cmd"), Value("fault")}, {std::string("ok"), Value(true)}}));
        if (c.faults.closeNow) {
            log(tag + "closing (fault close)");
            c.closing = true;
            return;
        }
        injectAfterAccept();
    };
    auto startTicks = [&](int intervalMs, std::int64_t count) {
        c.tickMs = intervalMs;
        // A count of 0 or less means no end. An interval of 0 or less turns ticks off, because the
        // loop below tests tickMs > 0. The tick number is not reset and runs on.
        c.ticksLeft = count > 0 ? count : -1;
        c.nextTick = Clock::now() + std::chrono::milliseconds(intervalMs);
    };

    auto onFrame = [&](std::uint16_t id, MemoryStream& body) {
        // Copied before the typed reads below move the read position, so the hook and the decoder
        // get the whole body.
        const std::string bytes(reinterpret_cast<const char*>(body.data().data()) + body.rpos,
                                static_cast<std::size_t>(body.length()));
        if (m_Options.onFrame) m_Options.onFrame(c.number, id, bytes);
        switch (static_cast<NET_MESSAGE_TYPE>(id)) {
            case NET_MESSAGE_TYPE::MSG_CONNECT_REQ: {
                // The account takes 8 bytes and the user name at least its closing 0, hence 9. A
                // bad request is logged and ignored, and the connection stays open.
                if (body.length() < 9) {
                    log(tag + "<- 101 too short (" + std::to_string(body.length()) + " bytes)");
                    return;
                }
                const std::uint64_t account = body.readUint64();
                try {
                    c.user = body.readString();
                } catch (const std::exception&) {
                    log(tag + "<- 101 without the 0 after the user name");
                    return;
                }
                log(tag + "<- 101 connect account=" + std::to_string(account) + " user=" + c.user);
                // Leaves before the welcome and the ticks too, so the client hears nothing in
                // reply to its request.
                if (c.faults.noAccept) {
                    log(tag + "not answering (fault no_rsp)");
                    return;
                }
                const int answers = c.faults.acceptTwice ? 2 : 1;
                for (int i = 0; i < answers; ++i) {
                    log(tag + "-> 102 accept");
                    writeFrame(ToMessageId(NET_MESSAGE_TYPE::MSG_CONNECT_RSP), {}, nullptr);
                }
                // Placed between the accept and the welcome, so the client meets the injected
                // bytes before its first regular message.
                injectAfterAccept();
                Value::Map welcome{{std::string("cmd"), Value("welcome")},
                                   {std::string("user"), Value(c.user)},
                                   {std::string("account"), Value(static_cast<std::int64_t>(account))},
                                   {std::string("server"), Value("gameshell-devserver")},
                                   {std::string("tick_ms"), Value(m_Options.tickMs)}};
                sendMessage(Value(std::move(welcome)));
                if (m_Options.tickMs > 0) startTicks(m_Options.tickMs, 0);
                return;
            }
            case NET_MESSAGE_TYPE::MSG_REMOTE_C2S: {
                Value v;
                try {
                    v = xluaplus::Decode(bytes);
                } catch (const std::exception& e) {
                    log(tag + "<- 103 undecodable (" + std::to_string(bytes.size()) + " bytes): " + e.what());
                    // The client is told why its message was refused, and the connection carries
                    // on.
                    sendMessage(Value(Value::Map{{std::string("cmd"), Value("error")},
                                                 {std::string("error"), Value(std::string(e.what()))}}));
                    return;
                }
                if (m_Options.log) log(tag + "<- 103 " + Describe(v));
                const std::string* cmd = Cmd(v);
                if (cmd && *cmd == "ping") {
                    sendMessage(Value(Value::Map{{std::string("cmd"), Value("pong")},
                                                 {std::string("seq"), Value(IntField(v, "seq", 0))},
                                                 {std::string("server_time_ms"), Value(NowMs())}}));
                } else if (cmd && *cmd == "ad_reward") {
                    // The server, not the client, decides what a reward is worth.
                    std::int64_t total = 0;
                    {
                        std::lock_guard lock(m_Mutex);
                        // Totals are kept by user name in the server, so they outlast a reconnect.
                        // With a reward of 50, the second request reports a total of 100.
                        // Connections that have not named a user share the entry of the empty
                        // name.
                        total = m_Coins[c.user] += m_Options.adRewardCoins;
                    }
                    // Sent after the lock is released, because a delayed or slow write would hold
                    // up the other connections.
                    sendMessage(Value(Value::Map{{std::string("cmd"), Value("ad_reward")},
                                                 {std::string("coins"), Value(m_Options.adRewardCoins)},
                                                 {std::string("total"), Value(total)}}));
                } else if (cmd && *cmd == "ticks") {
                    // Replaces any ticks already running; a request without interval_ms stops
                    // them.
                    startTicks(static_cast<int>(IntField(v, "interval_ms", 0)), IntField(v, "count", 0));
                } else if (cmd && *cmd == "fault") {
                    try {
                        applyRunTimeFaults(v);
                    } catch (const std::exception& e) {
                        // Faults listed before the bad one stay in force, because they were
                        // applied before the exception.
                        sendMessage(Value(Value::Map{{std::string("cmd"), Value("error")},
                                                     {std::string("error"), Value(std::string(e.what()))}}));
                    }
                } else {
                    // Values that are not maps, or have no text under "cmd", come here as well.
                    sendMessage(v);  // echo, including {cmd = "echo", ...}
                }
                return;
            }
            default:
                log(tag + "<- " + std::to_string(id) + " ignored (" + std::to_string(bytes.size()) +
                    " bytes)");
                return;
        }
    };

    // The callbacks only set closing, so the current chunk is still worked through before the loop
    // ends.
    MessageReader reader(onFrame, m_Options.maxFrameBytes, [&](const std::string& e) {
        log(tag + "protocol error " + e + ", closing");
        c.closing = true;
    });
    // The handler refers to locals of serve(), while the filter lives in c and outlasts them. It
    // is called from recv(), which runs only in the loop below.
    if (c.filter)
        c.filter->setProtocolErrorHandler([&](const std::string& e) {
            log(tag + "protocol error " + e + ", closing");
            c.closing = true;
        });

    std::uint8_t buf[8192];
    while (!c.closing) {
        // Without ticks poll() waits with no limit until data arrives or Stop() shuts the socket
        // down.
        int timeout = -1;
        if (c.tickMs > 0) {
            const auto wait =
                std::chrono::duration_cast<std::chrono::milliseconds>(c.nextTick - Clock::now()).count();
            // An overdue tick gives a negative wait, which poll() would take as no limit, so it is
            // raised to 0.
            timeout = static_cast<int>(std::max<std::int64_t>(0, wait));
        }
        pollfd fd{c.socket->Handle(), POLLIN, 0};
        const int rc = ::poll(&fd, 1, timeout);
        // An interrupted wait is no error; the pass goes on without receiving and the timeout is
        // worked out anew.
        if (rc < 0 && errno != EINTR) break;
        if (rc > 0) {
            const auto r = c.socket->Receive(buf, sizeof buf);
            // 0 means the peer has closed and a negative count an error; both end the connection.
            if (r.bytes <= 0) break;
            if (c.filter)
                c.filter->recv(reader, buf, 0, static_cast<std::uint32_t>(r.bytes));
            else
                reader.process(buf, 0, static_cast<std::uint32_t>(r.bytes));
        }
        // Checked after a receive as well as after a timeout, so steady traffic does not hold
        // ticks back. The handlers above may have set closing or changed tickMs, hence both are
        // tested again.
        if (c.tickMs > 0 && Clock::now() >= c.nextTick && !c.closing) {
            sendMessage(Value(Value::Map{{std::string("cmd"), Value("tick")},
                                         {std::string("n"), Value(++c.tickNumber)},
                                         {std::string("server_time_ms"), Value(NowMs())}}));
            // Counted from the due time and not from now, so delays do not add up. With an
            // interval of 100, a tick due at 300 but noticed at 520 is followed at once by those
            // for 400 and 500.
            c.nextTick += std::chrono::milliseconds(c.tickMs);
            // The endless value -1 skips the countdown. With a count of 3, the third tick brings
            // it to 0 and switches ticks off.
            if (c.ticksLeft > 0 && --c.ticksLeft == 0) c.tickMs = 0;
        }
    }
}

}  // namespace devserver
