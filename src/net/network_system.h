#pragma once
// The service that owns the one TCP connection to the game server, and two simple HTTP requests.
// Connect, Send, Close, the event handlers and the per-frame update run on the main thread; the connect
// routine, the receive loop and the send loop run on workers and report through the event dispatcher's
// queued broadcast.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "net/blowfish.h"
#include "net/connect_param.h"
#include "net/encryption_filter.h"
#include "net/memory_stream.h"
#include "net/packet_receiver.h"
#include "net/packet_sender.h"
#include "platform/core/world.h"
#include "platform/net/tcp_socket.h"
#include "shell/singleton.h"

namespace platform {
class HttpClient;
class Settings;
}  // namespace platform

// Network settings: "network.blowfish_key" (hexadecimal, 4 to 56 bytes; a Blowfish envelope on every
// connection when present) and "network.max_frame_bytes" (largest received body, default 16 MiB).
struct NetworkSettings {
    static constexpr const char* kBlowfishKey = "network.blowfish_key";
    static constexpr const char* kMaxFrameBytes = "network.max_frame_bytes";

    std::optional<std::vector<std::uint8_t>> blowfishKey;
    std::uint32_t maxFrameBytes = MessageReader::DEFAULT_MAX_FRAME_SIZE;

    // Reads and checks both keys; throws platform::SettingsError naming the key (never quoting the key).
    static NetworkSettings FromSettings(const platform::Settings& settings);
};

class NetworkSystem : public Singleton<NetworkSystem> {
public:
    static constexpr int TCP_PACKET_MAX = 8192;
    // The longest body a pooled frame stream holds (its buffer less the 4-byte head).
    static constexpr std::uint32_t MAX_SEND_BODY = MemoryStream::BUFFER_MAX - 4;

    // Script callables: an empty function means there is no callback.
    using VoidCallback = std::function<void()>;
    using BoolCallback = std::function<void(bool)>;
    using StringStringCallback = std::function<void(const std::string&, const std::string&)>;
    // Receives every MSG_REMOTE_S2C body (the Lua system's ProcessRecvData).
    using RemoteDataHandler = std::function<void(MemoryStream& data)>;

    NetworkSystem();
    ~NetworkSystem() override;

    VoidCallback onNetworkErrorHandle;
    VoidCallback onNetworkChangeHandle;

    // Starts a connect attempt; true when started. The outcome reaches connectHandle: false when the TCP
    // connect failed, true when the server's MSG_CONNECT_RSP arrives. A host name that does not resolve
    // throws platform::SocketError to the caller.
    bool Connect(const std::string& url, int port, std::uint64_t acc, const std::string& user,
                 BoolCallback connectHandle);
    // Repeats the last Connect.
    bool NoParamConnect();
    // Removes this service's listeners, closes the socket at once and forgets it; ends a connect attempt.
    void Close();
    // One frame with id mid and the len bytes at data as body. False when not connected, when the body is
    // longer than MAX_SEND_BODY or when the send ring cannot take it.
    bool Send(std::uint16_t mid, const void* data, std::uint32_t len);
    // The MSG_CONNECT_REQ frame: account (u64), user name (ASCII), 0.
    bool SendStart(std::uint64_t account, const std::string& user);
    // Dispatch of one received frame (called by the frame reader).
    void Recv(std::uint16_t mid, MemoryStream& data);

    // GET and POST ("Content-Type: application/json"); the handle gets ("ok", text) or (error, "").
    void HttpGetRequest(const std::string& url, StringStringCallback handle);
    void HttpPostRequest(const std::string& url, const std::string& data, StringStringCallback handle);

    // Listener methods of the event dispatcher.
    void OnConnectEvent(std::shared_ptr<ConnectParam> param);
    void OnSocketErrorEvent(const std::string& error);

    EncryptionFilter* filter() const { return m_Filter.get(); }
    std::shared_ptr<platform::TcpSocket> socket() const;
    bool connected() const;
    bool isConnecting() const { return m_IsConnecting.load(std::memory_order_acquire); }

    // Settings for the connections started from now on.
    void Configure(const NetworkSettings& settings);
    void SetRemoteDataHandler(RemoteDataHandler handler) { m_RemoteDataHandler = std::move(handler); }
    // The HTTP facility to use (borrowed; it must outlive the service); the shared client by default.
    void SetHttpClient(platform::HttpClient* client) { m_HttpClient = client; }

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    std::shared_ptr<platform::TcpSocket> usableSocket() const;
    // Whether the current connection has reported its failure; fresh for every connection.
    std::shared_ptr<std::atomic<bool>> errorFlag() const;
    bool queueFrame(MemoryStream& stream);
    void onProtocolError(const std::string& error);
    void reapAttempts();
    platform::HttpClient& httpClient();

    std::unique_ptr<PacketReceiver> m_Receiver;
    std::unique_ptr<PacketSender> m_Sender;
    std::unique_ptr<EncryptionFilter> m_Filter;
    std::atomic<bool> m_IsConnecting{false};
    mutable std::mutex m_SocketMutex;  // m_Socket is read by the send thread
    std::shared_ptr<platform::TcpSocket> m_Socket;
    std::shared_ptr<std::atomic<bool>> m_ErrorRaised;  // guarded by m_SocketMutex
    std::shared_ptr<ConnectParam> m_ConnectParam;

    // The attempt whose outcome is awaited; Close forgets it so a late outcome is ignored.
    std::shared_ptr<ConnectParam> m_PendingAttempt;
    // Attempts whose routine has not been joined yet.
    std::vector<std::shared_ptr<ConnectParam>> m_Attempts;

    NetworkSettings m_Settings;
    std::string m_ConfigError;  // why the settings cannot be used; connections are refused meanwhile
    std::optional<Blowfish> m_Cipher;
    RemoteDataHandler m_RemoteDataHandler;
    platform::HttpClient* m_HttpClient = nullptr;
};
