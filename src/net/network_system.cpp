/*
 * Runs one game-server connection at a time and hands its frames to the scripts. Connect checks
 * its input, creates the socket and starts a thread whose outcome returns as a dispatcher event;
 * OnConnectEvent then installs the optional filter and the receiver and sends the first frame.
 * From there Update drives received frames through the reader into Recv, while Send and SendStart
 * build frames that queueFrame passes to the filter or straight to the sender. A failure of an
 * established connection becomes one socket-error event, whose handler closes before it tells the
 * scripts. The socket and its error flag are shared with workers under m_SocketMutex. HTTP
 * requests run apart from all this, as routines.
 */
#include "net/network_system.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <regex>

#include "events/event_dispatcher.h"
#include "net/blowfish_filter.h"
#include "net/message_reader.h"
#include "net/net_message_type.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/string_util.h"
#include "platform/http/http_client.h"
#include "platform/net/resolver.h"
#include "platform/reflect/type_builder.h"
#include "platform/settings/settings.h"
#include "shell/logger.h"
#include "shell/singleton_registration.h"

namespace {

// Each event fixes the argument its handler takes: the connect event carries a boxed ConnectParam,
// the socket error event carries the error text. Change the Raise call and the handler together.
constexpr const char* kConnectEvent = "NETWORK_CONNECT_EVENT";
constexpr const char* kSocketErrorEvent = "NETWORK_SOCKET_ERROR";
constexpr int kSocketBufferBytes = 16384;

// An IPv4 dotted quad anywhere in the text (not anchored).
const std::regex& IpPattern() {
    // A function-local static, so the expression is compiled on first use and shared by later
    // calls.
    static const std::regex pattern(
        R"(((?:(?:25[0-5]|2[0-4]\d|((1\d{2})|([1-9]?\d)))\.){3}(?:25[0-5]|2[0-4]\d|((1\d{2})|([1-9]?\d)))))");
    return pattern;
}

using platform::IsBlank;

// Script callbacks must not unwind through the frame reader or the dispatcher.
template <class F>
void Guarded(const char* what, F&& call) {
    // A std::exception ends here as a log entry, so the steps after the guarded call still run.
    try {
        call();
    } catch (const std::exception& e) {
        platform::Log::Exception(std::string("NetworkSystem::") + what + ": " + e.what(), "");
    }
}

// Any thread. The dispatcher is a service that exists for the whole run; a thread never creates it.
void Raise(const char* event, platform::ValueList args) {
    // Without a dispatcher the event is dropped, which can happen to a worker that reports late
    // during shutdown.
    if (EventDispatcher::HasInstance()) EventDispatcher::instance()->Broadcast(event, std::move(args));
}

void RaiseSocketError(const std::string& error) {
    Raise(kSocketErrorEvent, {platform::Value(error)});
}

// A failing connection is seen by both worker threads (and by the frame reader); the scripts hear of it
// once, or they would run their reconnect twice.
void RaiseSocketErrorOnce(const std::shared_ptr<std::atomic<bool>>& raised, const std::string& error) {
    // exchange returns the previous value, so of several threads reporting at the same time just
    // the one that finds false raises the event. A null flag means no connection was ever started,
    // and nothing is raised.
    if (raised && !raised->exchange(true, std::memory_order_acq_rel)) RaiseSocketError(error);
}

// Turns two hex digits into one byte: "01ff" has size 4, gives 2 bytes, and the loop reads "01"
// and "ff" into 1 and 255. std::stoi throws on a pair that does not start with a hex digit, so the
// text has to be checked beforehand, as FromSettings does through its HexBytes form.
std::vector<std::uint8_t> FromHex(const std::string& hex) {
    std::vector<std::uint8_t> out(hex.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<std::uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
    return out;
}

}  // namespace

NetworkSettings NetworkSettings::FromSettings(const platform::Settings& settings) {
    NetworkSettings out;
    // An absent key leaves the optional empty, which Configure takes to mean plain frames without
    // a filter.
    if (auto hex = settings.FindString(
            kBlowfishKey, platform::Form::HexBytes(Blowfish::MIN_KEY_SIZE, Blowfish::MAX_KEY_SIZE)))
        out.blowfishKey = FromHex(*hex);
    const std::int64_t max = settings.GetInt(kMaxFrameBytes, MessageReader::DEFAULT_MAX_FRAME_SIZE);
    // The range is tested while the value still has 64 bits. After the cast below, 4294967296
    // would have become 0, and the reader would refuse every frame with a body.
    if (max < 1 || max > 0xFFFFFFFFll)
        throw platform::SettingsError(std::string("'") + kMaxFrameBytes +
                                      "': expected 1 to 4294967295 bytes, got " + std::to_string(max));
    out.maxFrameBytes = static_cast<std::uint32_t>(max);
    return out;
}

NetworkSystem::NetworkSystem() = default;

NetworkSystem::~NetworkSystem() {
    // Workers call back into this object: stop them before any member goes.
    Close();
    // Close only shuts the socket down and keeps these two objects, so they have to be destroyed
    // here explicitly.
    m_Sender.reset();
    m_Receiver.reset();
    m_Attempts.clear();
}

// A failure is stored as text instead of leaving Awake, so the service still comes up and its HTTP
// requests stay usable, while Connect refuses with the stored reason.
void NetworkSystem::Awake() {
    try {
        Configure(NetworkSettings::FromSettings(*platform::Settings::Current()));
    } catch (const std::exception& e) {
        // A configured encryption that cannot be set up must never become a connection in the clear.
        m_ConfigError = e.what();
        platform::Log::Error(std::string("NetworkSystem: ") + e.what() + "; connections are refused");
    }
}

// The same teardown as in the destructor, which may still follow. Running it twice does no harm:
// Close copes with a missing socket, and reset and clear do nothing on empty members.
void NetworkSystem::OnDestroy() {
    Close();
    m_Sender.reset();
    m_Receiver.reset();
    m_Attempts.clear();  // joins the connect routines; Close has cancelled them
}

// The old error is cleared first, so a later call with usable settings lifts the refusal in
// Connect. The cipher and the frame limit are read in OnConnectEvent, so a change also reaches an
// attempt that is still connecting, whereas a reader already built keeps its limit.
void NetworkSystem::Configure(const NetworkSettings& settings) {
    m_Settings = settings;
    m_ConfigError.clear();
    if (settings.blowfishKey) {
        m_Cipher.emplace(std::span<const std::uint8_t>(*settings.blowfishKey));
        // An empty m_Cipher alone would mean plain frames. The error text set with it is what
        // makes Connect refuse instead of connecting without the envelope.
        if (!m_Cipher->isGood()) {
            m_Cipher.reset();
            m_ConfigError = "the Blowfish key cannot be used";
        }
    } else {
        m_Cipher.reset();
    }
}

// Returns a copy of the pointer taken under the lock, so the caller's socket object stays alive
// even if Close or Connect replaces the member meanwhile.
std::shared_ptr<platform::TcpSocket> NetworkSystem::socket() const {
    std::lock_guard lock(m_SocketMutex);
    return m_Socket;
}

// The flag belongs to one connection. Whoever keeps the returned pointer goes on marking that
// connection's flag, even after Connect has installed a new one.
std::shared_ptr<std::atomic<bool>> NetworkSystem::errorFlag() const {
    std::lock_guard lock(m_SocketMutex);
    return m_ErrorRaised;
}

// The worker's connect can succeed before OnConnectEvent has run on the main thread. The
// isConnecting test keeps the socket unusable until then, so no frame goes out before the filter
// is chosen.
std::shared_ptr<platform::TcpSocket> NetworkSystem::usableSocket() const {
    std::lock_guard lock(m_SocketMutex);
    if (!m_Socket || !m_Socket->Connected() || isConnecting()) return nullptr;
    return m_Socket;
}

bool NetworkSystem::connected() const {
    return usableSocket() != nullptr;
}

bool NetworkSystem::Connect(const std::string& url, int port, std::uint64_t acc, const std::string& user,
                            BoolCallback connectHandle) {
    // Each refusal in this method returns false without calling connectHandle, so the caller
    // learns of it from the result alone.
    if (connected()) {
        Logger::Info("NetworkSystem::Connnect error: current has connected!");
        return false;
    }
    if (isConnecting()) {
        Logger::Info("NetworkSystem::Connnect error: current is connecting...");
        return false;
    }
    if (!m_ConfigError.empty()) {
        Logger::Error("NetworkSystem::Connect error: " + m_ConfigError);
        return false;
    }
    if (IsBlank(url)) {
        Logger::Info("NetworkSystem::Connect error: url is invalid!");
        return false;
    }
    if (port < 1 || port > 65534) {
        Logger::Info("NetworkSystem::Connect error: port is invalid!");
        return false;
    }
    // Numeric addresses skip resolution; a name that does not resolve throws to the caller.
    const std::string address =
        std::regex_search(url, IpPattern()) ? url : platform::ResolveIPv4(url).front();

    std::shared_ptr<platform::TcpSocket> sock;
    try {
        // The new socket is fully set up in a local variable before m_Socket is touched, so a
        // failure here leaves the existing members as they were.
        sock = platform::TcpSocket::Create();
        sock->SetReceiveBufferSize(kSocketBufferBytes);
        sock->SetSendBufferSize(kSocketBufferBytes);
        sock->SetNoDelay(true);
    } catch (const std::exception& e) {
        platform::Log::Error(std::string("NetworkSystem::Connect error: ") + e.what());
        return false;
    }
    {
        std::lock_guard lock(m_SocketMutex);
        if (m_Socket) m_Socket->Shutdown();  // a failed connection that nobody closed yet
        m_Socket = sock;
        // A new flag rather than a reset of the old one: a late report from the previous
        // connection's receiver then marks its own flag and cannot use up the single report of
        // this connection.
        m_ErrorRaised = std::make_shared<std::atomic<bool>>(false);
    }

    // The listeners have to be in place before the thread starts, or a quick outcome could find
    // nobody listening. The names are those registered as methods in RegisterNetworkSystemTypes,
    // and Close removes both listeners again.
    EventDispatcher* dispatcher = EventDispatcher::instance();
    dispatcher->AddListener(kConnectEvent, this, "OnConnectEvent");
    dispatcher->AddListener(kSocketErrorEvent, this, "OnSocketErrorEvent");

    auto param = std::make_shared<ConnectParam>();
    param->ip = address;
    param->port = port;
    param->account = acc;
    param->user = user;
    param->callback = std::move(connectHandle);
    param->socket = sock;
    // The text as given is kept beside the resolved address, so NoParamConnect resolves a host
    // name anew.
    param->url = url;
    // The same object is held for three purposes: m_ConnectParam survives Close for NoParamConnect
    // and for the callback in Recv, m_PendingAttempt identifies the outcome still awaited, and
    // m_Attempts keeps the thread until it is joined.
    m_ConnectParam = param;
    m_PendingAttempt = param;
    // Set before the thread exists, so connected() stays false even when the TCP connect succeeds
    // at once.
    m_IsConnecting.store(true, std::memory_order_release);
    m_Attempts.push_back(param);

    // The lambda uses the attempt and the dispatcher but not this service, and its shared copy
    // keeps the attempt alive even if the service forgets it while the connect is running.
    param->caller = std::thread([p = param.get(), shared = param] {
        try {
            p->socket->Connect(p->ip, static_cast<std::uint16_t>(p->port));
        } catch (const std::exception& e) {
            p->error = e.what();
            // OnConnectEvent takes an empty error as success, so an exception without a message
            // needs a substitute text.
            if (p->error.empty()) p->error = "connect failed";
        }
        Raise(kConnectEvent, {platform::Value::Box(shared)});
        // Stored last, with release order: once reapAttempts reads true, the event has been raised
        // and joining the thread takes hardly any time.
        p->finished.store(true, std::memory_order_release);
    });
    return true;
}

bool NetworkSystem::NoParamConnect() {
    if (!m_ConnectParam) {
        Logger::Info("NetworkSystem::NoParamConnect error: no param...");
        return false;
    }
    // Connect receives url and user by reference and replaces m_ConnectParam while it runs. This
    // local pointer keeps the strings behind those references alive.
    const auto last = m_ConnectParam;
    return Connect(last->url, last->port, last->account, last->user, last->callback);
}

// m_Receiver is left in place on purpose, because a script may call Close from a handler that runs
// inside m_Receiver->process(). m_ConnectParam stays too, so NoParamConnect still works
// afterwards.
void NetworkSystem::Close() {
    if (EventDispatcher::HasInstance()) EventDispatcher::instance()->RemoveListener(this);
    std::shared_ptr<platform::TcpSocket> sock;
    {
        std::lock_guard lock(m_SocketMutex);
        // The move leaves m_Socket null, so a second Close finds nothing to shut down, and the
        // shutdown itself runs outside the lock.
        sock = std::move(m_Socket);
    }
    if (sock) {
        Logger::Info("NetworkSystem::Close m_Socket");
        sock->Shutdown();
    }
    // A connect attempt still running ends here; its late outcome is ignored.
    m_PendingAttempt.reset();
    m_IsConnecting.store(false, std::memory_order_release);
}

void NetworkSystem::OnConnectEvent(std::shared_ptr<ConnectParam> param) {
    // Compared by identity, not by content: the event is queued, so the outcome of a closed
    // attempt can arrive after a new attempt to the same server has begun.
    if (!param || param != m_PendingAttempt) {
        Logger::Info("OnConnectEvent ignored: the attempt was closed");
        return;
    }
    m_PendingAttempt.reset();
    // Has to come before SendStart below, whose connected() check fails as long as this flag is
    // set.
    m_IsConnecting.store(false, std::memory_order_release);
    if (param->error.empty()) {
        // The filter is chosen before the receiver starts and before SendStart, so the very first
        // frame already travels in the envelope. Without a cipher, a filter left from an earlier
        // connection is removed.
        if (m_Cipher) {
            auto filter = std::make_unique<BlowfishFilter>(*m_Cipher);
            filter->setProtocolErrorHandler([this](const std::string& e) { onProtocolError(e); });
            m_Filter = std::move(filter);
        } else {
            m_Filter.reset();
        }
        auto reader = std::make_unique<MessageReader>(
            [this](std::uint16_t mid, MemoryStream& body) { Recv(mid, body); }, m_Settings.maxFrameBytes,
            [this](const std::string& e) { onProtocolError(e); });
        // The error flag is captured by value now, tying this receiver's reports to this
        // connection. The filter is looked up on each call instead.
        m_Receiver = std::make_unique<PacketReceiver>(
            std::move(reader), [this] { return m_Filter.get(); },
            [raised = errorFlag()](const std::string& e) { RaiseSocketErrorOnce(raised, e); });
        m_Receiver->startRecv(param->socket);
        // A finished TCP connect is not yet reported to the script; this sends the request, and
        // the callback gets true when Recv sees the server's response.
        SendStart(param->account, param->user);
    } else {
        Logger::Info("OnConnectEvent err = " + param->error);
        if (param->callback) Guarded("connect callback", [&] { param->callback(false); });
        Close();
    }
}

// Shutdown comes first because OnSocketErrorEvent ignores an error while the current socket still
// reports Connected. If the shutdown makes a worker report as well, the shared flag keeps it to
// one event.
void NetworkSystem::onProtocolError(const std::string& error) {
    // The stream cannot be resynchronised: end the connection and report it like any socket failure.
    if (auto sock = socket()) sock->Shutdown();
    RaiseSocketErrorOnce(errorFlag(), error);
}

void NetworkSystem::OnSocketErrorEvent(const std::string& error) {
    // Remembered so that, once process() has run script handlers, a differing socket() shows that
    // one of them closed or replaced the connection. The rest is then skipped, or it would close
    // the new connection.
    const auto failed = socket();
    if (isConnecting() || (failed && failed->Connected())) {
        // Raised by a connection that has since been closed and replaced.
        Logger::Info("OnSocketErrorEvent ignored, the connection it came from is closed: " + error);
        return;
    }
    // Frames that arrived before the failure still reach the scripts first.
    if (failed && m_Receiver) m_Receiver->process();
    if (socket() != failed) return;  // the scripts moved on while handling them
    m_IsConnecting.store(false, std::memory_order_release);
    Logger::Info("OnSocketErrorEvent err = " + error);
    // Closed before the scripts hear of it, so a reconnect they start in their handler survives.
    Close();
    if (onNetworkErrorHandle) Guarded("onNetworkErrorHandle", [&] { onNetworkErrorHandle(); });
}

bool NetworkSystem::queueFrame(MemoryStream& stream) {
    // The sender is created on first use and then serves later connections too. Its callbacks
    // therefore look up the socket and the error flag at each call instead of capturing those of
    // one connection.
    if (!m_Sender) {
        m_Sender = std::make_unique<PacketSender>(
            [this] { return usableSocket(); },
            [this](const std::string& e) { RaiseSocketErrorOnce(errorFlag(), e); });
    }
    // The stream already holds the whole frame, head included, so the filter gets the id and
    // length along with the body.
    return m_Filter ? m_Filter->send(*m_Sender, stream) : m_Sender->send(stream);
}

bool NetworkSystem::Send(std::uint16_t mid, const void* data, std::uint32_t len) {
    if (!connected()) {
        Logger::Info("NetworkSystem::Send error: current is not connect!");
        return false;
    }
    // Null data is accepted only with length 0, which gives a frame of just the head. A 3-byte
    // body gives 7 bytes: 2 for the id, 2 for the length 3, then the body.
    if (len > MAX_SEND_BODY || (len > 0 && data == nullptr)) {
        Logger::Error("NetworkSystem::Send error: a body of " + std::to_string(len) +
                      " bytes cannot be sent (at most " + std::to_string(MAX_SEND_BODY) + ")!");
        return false;
    }
    auto stream = MemoryStream::createObject();
    stream->writeUint16(mid);
    // Only the short length form is written, so MAX_SEND_BODY must stay below 0xFFFF, the value
    // MessageReader takes as the mark of a 32-bit length.
    stream->writeUint16(static_cast<std::uint16_t>(len));
    stream->append(static_cast<const std::uint8_t*>(data), 0, len);
    return queueFrame(*stream);
}

bool NetworkSystem::SendStart(std::uint64_t account, const std::string& user) {
    if (!connected()) {
        Logger::Info("NetworkSystem::SendStart error: current is not connect!");
        return false;
    }
    // The name travels as ASCII, one byte per character.
    const auto nameBytes = static_cast<std::uint32_t>(std::count_if(
        user.begin(), user.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    // Account, name and closing zero: for "bob" this is 8 + 3 + 1 = 12, the length written into
    // the head.
    const std::uint32_t body = 8 + nameBytes + 1;
    if (body > MAX_SEND_BODY) {
        Logger::Error("NetworkSystem::SendStart error: the user name is too long!");
        return false;
    }
    auto stream = MemoryStream::createObject();
    stream->writeUint16(ToMessageId(NET_MESSAGE_TYPE::MSG_CONNECT_REQ));
    stream->writeUint16(static_cast<std::uint16_t>(body));
    stream->writeUint64(account);
    stream->writeString(user);
    return queueFrame(*stream);
}

void NetworkSystem::Recv(std::uint16_t mid, MemoryStream& data) {
    if (!socket() || isConnecting()) return;  // closed (or replaced) while this chunk was being parsed
    switch (static_cast<NET_MESSAGE_TYPE>(mid)) {
        case NET_MESSAGE_TYPE::MSG_CONNECT_RSP:
            if (m_ConnectParam && m_ConnectParam->callback) {
                // A copy, because the callback may start another connect, which replaces
                // m_ConnectParam and could release the function while it is still running.
                const auto callback = m_ConnectParam->callback;
                Guarded("connect callback", [&] { callback(true); });
            }
            break;
        case NET_MESSAGE_TYPE::MSG_REMOTE_S2C:
            if (m_RemoteDataHandler) Guarded("remote data", [&] { m_RemoteDataHandler(data); });
            break;
        // Other ids are dropped silently, including those that only the client sends.
        default:
            break;
    }
}

void NetworkSystem::reapAttempts() {
    std::erase_if(m_Attempts, [](const std::shared_ptr<ConnectParam>& p) {
        // Attempts still connecting stay in the list for a later frame, so Update does not block
        // on a slow connect.
        if (!p->finished.load(std::memory_order_acquire)) return false;
        if (p->caller.joinable()) p->caller.join();
        return true;
    });
}

void NetworkSystem::Update() {
    // Also after the peer closed: frames that arrived before the end of the stream are delivered.
    // Not while a new attempt runs: the receiver still belongs to the connection before it.
    if (m_Receiver && socket() && !isConnecting()) m_Receiver->process();
    // Runs whatever the state of the connection, since the thread of an attempt that Close
    // abandoned has to be joined as well.
    reapAttempts();
}

platform::HttpClient& NetworkSystem::httpClient() {
    return m_HttpClient ? *m_HttpClient : platform::HttpClient::Shared();
}

namespace {

// One request as a routine of the service: destroying the service ends it, and the handle is not called.
platform::Routine HttpRoutine(std::shared_ptr<platform::HttpRequest> request, const char* errorLine,
                              NetworkSystem::StringStringCallback handle) {
    // The request and the handle are parameters taken by value, so they live in the coroutine
    // while it is suspended; references would dangle once the caller returned. errorLine is a bare
    // pointer and has to be a string literal, as both callers pass.
    co_await request;
    if (!request->Succeeded()) {
        Logger::Info(std::string(errorLine) + request->Error());
        if (handle) Guarded("HTTP handle", [&] { handle(request->Error(), ""); });
    } else if (handle) {
        Guarded("HTTP handle", [&] { handle("ok", std::string(request->Text())); });
    }
}

}  // namespace

void NetworkSystem::HttpGetRequest(const std::string& url, StringStringCallback handle) {
    StartRoutine(HttpRoutine(httpClient().Get(url), "HttpGetRequest return error = ", std::move(handle)));
}

void NetworkSystem::HttpPostRequest(const std::string& url, const std::string& data,
                                    StringStringCallback handle) {
    platform::HttpRequestOptions options;
    // The header is set whatever data contains; the text is posted as given, without a check that
    // it is JSON.
    options.headers.push_back({"Content-Type", "application/json"});
    StartRoutine(HttpRoutine(httpClient().Post(url, data, std::move(options)),
                             "HttpPostRespond error = ", std::move(handle)));
}

namespace {

// What scripts see of the connection: the socket (shared, so a handle a script keeps stays valid after
// the service moved on) and the envelope filter, described rather than lent (the service owns it and
// drops it on Close).
struct ScriptSocket {
    std::shared_ptr<platform::TcpSocket> socket;
};
struct ScriptFilter {
    std::string name;
};

}  // namespace

void RegisterNetworkSystemTypes() {
    using namespace platform;
    Register<ScriptSocket>("Socket")
        .Doc("The game server connection's socket.")
        .Property("Connected", [](const ScriptSocket& s) { return s.socket && s.socket->Connected(); })
        .Property("RemoteEndPoint", [](const ScriptSocket& s) {
            return s.socket ? s.socket->RemoteEndPoint() : std::string();
        });
    Register<ScriptFilter>("EncryptionFilter")
        .Doc("The envelope every frame of the connection travels in.")
        .Field("name", &ScriptFilter::name);
    // The numbers repeat those in net_message_type.h by hand, so an id added or changed there has
    // to be entered here too for scripts to see it.
    RegisterEnum<NET_MESSAGE_TYPE>("NET_MESSAGE_TYPE", {{"MSG_CONNECT_STOP", 100},
                                                        {"MSG_CONNECT_REQ", 101},
                                                        {"MSG_CONNECT_RSP", 102},
                                                        {"MSG_REMOTE_C2S", 103},
                                                        {"MSG_REMOTE_S2C", 104}});
    auto b = Register<NetworkSystem>("NetworkSystem");
    b.Base<Behaviour>().Doc("The connection to the game server, and two simple HTTP requests.");
    RegisterSingletonMembers(b);
    b.Field("onNetworkErrorHandle", &NetworkSystem::onNetworkErrorHandle)
        .Field("onNetworkChangeHandle", &NetworkSystem::onNetworkChangeHandle)
        .Property("connected", &NetworkSystem::connected)
        .Property("isConnecting", &NetworkSystem::isConnecting)
        .Property("filter",
                  [](const NetworkSystem& n) {
                      // The name is a constant because BlowfishFilter is the only filter
                      // OnConnectEvent installs.
                      return n.filter() ? std::optional<ScriptFilter>(ScriptFilter{"BlowfishFilter"})
                                        : std::nullopt;
                  })
        .Doc("The envelope frames travel in (the Blowfish filter), nil for plain frames.")
        .Property("socket",
                  [](const NetworkSystem& n) {
                      auto sock = n.socket();
                      return sock ? std::optional<ScriptSocket>(ScriptSocket{std::move(sock)}) : std::nullopt;
                  })
        .Doc("The socket of the current connection, nil without one.")
        .Method("Recv",
                [](NetworkSystem& n, int mid, const std::string& data) {
                    // Handles a frame body as if it had arrived from the server.
                    auto body = MemoryStream::createObject();
                    body->append(reinterpret_cast<const std::uint8_t*>(data.data()), 0,
                                 static_cast<std::uint32_t>(data.size()));
                    // Goes through the same checks as a real frame, so it has no effect without a
                    // socket or while an attempt is running.
                    n.Recv(static_cast<std::uint16_t>(mid), *body);
                },
                {"mid", "data"})
        .Method("NoParamConnect", &NetworkSystem::NoParamConnect)
        .Method("Connect", &NetworkSystem::Connect, {"url", "port", "acc", "user", "connectHandle"})
        .Method("Close", &NetworkSystem::Close)
        .Method("Send",
                [](NetworkSystem& n, int mid, const std::string& data) {
                    // The size is passed along, so zero bytes inside the string are sent too. The
                    // id keeps its low 16 bits: 65639 would go out as 103.
                    return n.Send(static_cast<std::uint16_t>(mid), data.data(),
                                  static_cast<std::uint32_t>(data.size()));
                },
                {"mid", "data"})
        .Doc("Sends one frame whose body is the bytes of data.")
        .Method("SendStart", &NetworkSystem::SendStart, {"account", "user"})
        .Method("HttpGetRequest", &NetworkSystem::HttpGetRequest, {"url", "handle"})
        .Method("HttpPostRequest", &NetworkSystem::HttpPostRequest, {"url", "data", "handle"})
        .Method("OnConnectEvent", &NetworkSystem::OnConnectEvent, {"param"})
        .Method("OnSocketErrorEvent", &NetworkSystem::OnSocketErrorEvent, {"error"});
}
