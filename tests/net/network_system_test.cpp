// The network service against the real development game server on loopback.
#include "net/network_system.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>

#include "events/event_dispatcher.h"
#include "net/devserver/tcp_faults.h"
#include "net/devserver/tcp_game_server.h"
#include "net/net_message_type.h"
#include "net/net_module.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/lua/lua_env.h"
#include "platform/net/tcp_listener.h"
#include "platform/reflect/type_registry.h"
#include "support/log_capture.h"
#include "xluaplus/codec.h"

using testsupport::LogCapture;

namespace {

using namespace std::chrono_literals;
using xluaplus::Value;

// Both ends have to be given this same key: the server through its options, the client through
// Configure.
const std::vector<std::uint8_t> kKey = {0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6,
                                        0x07, 0x18, 0x29, 0x3A, 0x4B, 0x5C};

// Builds a script table with string keys. If a key is listed twice, the later value replaces the
// earlier one.
Value Msg(std::initializer_list<std::pair<const char*, Value>> fields) {
    Value::Map m;
    for (const auto& [k, v] : fields) m[std::string(k)] = v;
    return Value(std::move(m));
}

// {cmd = "fault", key = true} or {cmd = "fault", key = N} from "key" or "key=N".
Value FaultMessage(const std::string& faultText) {
    Value::Map m{{std::string("cmd"), Value("fault")}};
    // "garbage=64" is split at index 7 into the key "garbage" and the number 64, while "oversize"
    // has no '=' and becomes oversize = true. std::stoi throws if the text after '=' does not
    // start with a number.
    const auto eq = faultText.find('=');
    if (eq == std::string::npos)
        m[faultText] = Value(true);
    else
        m[faultText.substr(0, eq)] = Value(std::stoi(faultText.substr(eq + 1)));
    return Value(std::move(m));
}

// A message without a cmd, or with one that is not a string, gives an empty string, so Received
// passes over it instead of failing.
std::string CmdOf(const Value& v) {
    const Value* c = v.Find(Value::Key(std::string("cmd")));
    return c && c->GetKind() == Value::Kind::String ? c->AsString() : std::string();
}

// One frame as the server saw it, recorded by the onFrame callback that StartServer installs.
struct ServerFrame {
    int connection;
    std::uint16_t id;
    std::string body;
};

// Runs a client service in a stepped world against a server in the same process. What the server
// sees is kept under m_Mutex. The client's results (outcomes, received, errors) have no lock,
// because the tests read them between world steps and rely on the service calling its handlers
// from those steps.
class NetworkSystemTest : public ::testing::Test {
protected:
    // The comma expression makes the registration part of constructing the fixture. As the first
    // member it runs before m_World is built and before SetUp creates the service.
    bool registered = (RegisterNetModule(), true);
    // Replaces any onFrame the caller put into the options, and any server started earlier. Frames
    // recorded from an earlier server are kept, so ServerFrames()[0] is the first frame of the
    // whole test. Port 0 lets the system pick a free port, which Port() then reports.
    void StartServer(devserver::TcpServerOptions options = {}) {
        options.onFrame = [this](int c, std::uint16_t id, const std::string& body) {
            std::lock_guard lock(m_Mutex);
            m_ServerFrames.push_back({c, id, body});
        };
        m_Server = std::make_unique<devserver::TcpGameServer>(std::move(options));
        m_Server->Start("127.0.0.1", 0);
    }

    void SetUp() override {
        m_World.SetClock(platform::ClockMode::Virtual);
        platform::SceneObject::CreateObject("__Boot__");
        EventDispatcher::CreateInstance();  // before the service, so it delivers first in each frame
        net = NetworkSystem::CreateInstance();
        // The view covers the stream's own bytes, so decoding happens inside the handler, while
        // the stream is at hand.
        net->SetRemoteDataHandler([this](MemoryStream& body) {
            const auto bytes = body.getbuffer();
            received.push_back(xluaplus::Decode(
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
        });
        net->onNetworkErrorHandle = [this] { ++errors; };
    }

    // Also called by hand between the rows of a table test, so it has to work with no server, and
    // again after a server was already stopped. The client closes first and so does not meet the
    // server's stop as a network error.
    void TearDown() override {
        net->Close();
        if (m_Server) m_Server->Stop();
    }

    // Frames of the world (and real time for the workers) until cond holds.
    bool StepUntil(const std::function<bool()>& cond, std::chrono::milliseconds timeout = 10s) {
        // The deadline uses the real clock, since the world's own clock is virtual and says
        // nothing about how long the workers have had.
        const auto end = std::chrono::steady_clock::now() + timeout;
        // The condition is tested before the deadline and before the first step, so one that
        // already holds returns true without running a frame.
        while (!cond()) {
            if (std::chrono::steady_clock::now() > end) return false;
            m_World.Step();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    // The condition never holds, so the whole time is used up. Tests use this to show that
    // something does not happen, such as a second callback.
    void StepFor(std::chrono::milliseconds time) {
        StepUntil([] { return false; }, time);
    }

    // The result only says that the attempt was started. Whether it succeeded arrives later,
    // during a step, as an entry in outcomes.
    bool ConnectToServer(std::uint64_t account = 7, const std::string& user = "alice") {
        return net->Connect("127.0.0.1", m_Server->Port(), account, user,
                            [this](bool ok) { outcomes.push_back(ok); });
    }
    // The encoded bytes may contain zeros, so the length is passed along with the pointer.
    bool SendMessage(const Value& v) {
        const std::string bytes = xluaplus::Encode(v);
        return net->Send(ToMessageId(NET_MESSAGE_TYPE::MSG_REMOTE_C2S), bytes.data(),
                         static_cast<std::uint32_t>(bytes.size()));
    }
    // Counts over everything in received, which lasts until a test clears it. After a reconnect a
    // test therefore has to ask for the second welcome with count 2, or the first one would
    // satisfy it at once.
    bool Received(const std::string& cmd, std::size_t count = 1) {
        std::size_t n = 0;
        for (const auto& v : received) n += CmdOf(v) == cmd;
        return n >= count;
    }
    // Returns a copy taken under the lock, so a test can look through it while the server goes on
    // recording.
    std::vector<ServerFrame> ServerFrames() {
        std::lock_guard lock(m_Mutex);
        return m_ServerFrames;
    }

    platform::World m_World;
    // Members are destroyed in reverse order, so the mutex and the frame list below go before the
    // server does. TearDown therefore has to stop the server while the objects its callback writes
    // to still exist.
    std::unique_ptr<devserver::TcpGameServer> m_Server;
    std::mutex m_Mutex;
    std::vector<ServerFrame> m_ServerFrames;

    // Not owned by the fixture. SetUp fills it in, and it is the same object that
    // NetworkSystem::instance() returns.
    NetworkSystem* net = nullptr;
    std::vector<bool> outcomes;
    std::vector<Value> received;
    int errors = 0;
};

TEST_F(NetworkSystemTest, ConnectSendsTheStartRequestAndTheAcceptCallsBackTrue) {
    StartServer();
    ASSERT_TRUE(ConnectToServer(0x0102030405060708ull, "alice"));
    // No step has run since Connect, so its outcome cannot have been delivered yet.
    EXPECT_TRUE(net->isConnecting());
    EXPECT_FALSE(net->connected());
    // The accept and the welcome are separate messages, so both are waited for.
    ASSERT_TRUE(StepUntil([&] { return !outcomes.empty() && Received("welcome"); }));
    EXPECT_EQ(outcomes, std::vector<bool>{true});
    EXPECT_TRUE(net->connected());
    EXPECT_FALSE(net->isConnecting());

    const auto frames = ServerFrames();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames[0].id, 101);
    // The start request carries the account as 8 bytes, lowest first, so 0x0102030405060708 begins
    // with 08. The user name and a closing zero byte follow.
    const std::string expected =
        std::string("\x08\x07\x06\x05\x04\x03\x02\x01", 8) + "alice" + std::string(1, '\0');
    EXPECT_EQ(frames[0].body, expected);  // the length field said 8 + 5 + 1, or the body would differ

    // A script payload goes out as 103 and the echo comes back as 104.
    const Value hello = Msg({{"cmd", "echo"}, {"text", "hi"}, {"n", 42}});
    ASSERT_TRUE(SendMessage(hello));
    ASSERT_TRUE(StepUntil([&] { return Received("echo"); }));
    EXPECT_EQ(received.back(), hello);
}

// What the server sends after its accept, one row per server option, each against a fresh server.
TEST_F(NetworkSystemTest, ServerOptionsAfterTheAccept) {
    struct Case {
        const char* name;
        const char* faults;          // the server's fault text
        // Also sets how long a row waits: the second callback of the first row may come after the
        // welcome, so the loop below waits for this many outcomes.
        std::vector<bool> outcomes;  // the connect callbacks
        std::size_t messages;        // script messages that reached the handler
    };
    const Case cases[] = {
        {"every accept calls back again", "rsp_twice", {true, true}, 1},
        {"frames with other ids are ignored", "stray_ids", {true}, 1},  // 100 and 103 reach nobody
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Ends the previous row's connection and server. In the first row there is no server yet,
        // which TearDown allows.
        TearDown();
        outcomes.clear();
        received.clear();
        devserver::TcpServerOptions options;
        options.faults = devserver::ParseTcpFaults(c.faults);
        StartServer(options);
        ASSERT_TRUE(ConnectToServer());
        ASSERT_TRUE(StepUntil([&] { return outcomes.size() >= c.outcomes.size() && Received("welcome"); }))
            << "no welcome after " << outcomes.size() << " connect callbacks";
        StepFor(50ms);  // room for a callback or a message too many
        EXPECT_EQ(outcomes, c.outcomes);
        EXPECT_EQ(received.size(), c.messages);
        EXPECT_TRUE(net->connected());
    }
}

TEST_F(NetworkSystemTest, RefusedConnectCallsBackFalseExactlyOnce) {
    std::uint16_t port;
    {
        // Binding a listener to port 0 finds a free port, and leaving the block closes it again,
        // so the connect below meets a port where nobody listens.
        platform::TcpListener closed("127.0.0.1", 0);
        port = closed.Port();
    }
    LogCapture log;
    // Connect still returns true, because the refusal is only known later and comes through the
    // callback.
    ASSERT_TRUE(net->Connect("127.0.0.1", port, 1, "bob", [this](bool ok) { outcomes.push_back(ok); }));
    ASSERT_TRUE(StepUntil([&] { return !outcomes.empty(); }));
    // Leaves time for a second callback, which would show up as another entry in outcomes.
    StepFor(50ms);
    EXPECT_EQ(outcomes, std::vector<bool>{false});
    EXPECT_FALSE(net->connected());
    EXPECT_FALSE(net->isConnecting());
    EXPECT_EQ(net->socket(), nullptr);
    EXPECT_TRUE(log.HasPrefix(platform::LogType::Log, "OnConnectEvent err = "));
}

TEST_F(NetworkSystemTest, ServerCloseRaisesTheSocketErrorAndReconnectWorks) {
    StartServer();
    LogCapture log;
    ASSERT_TRUE(ConnectToServer());
    ASSERT_TRUE(StepUntil([&] { return Received("welcome"); }));
    // Asks the server to close the connection from its side. Its reply to this message is the
    // "fault" frame looked for below.
    ASSERT_TRUE(SendMessage(Msg({{"cmd", "fault"}, {"close", true}})));
    ASSERT_TRUE(StepUntil([&] { return errors > 0; }));
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(log.HasPrefix(platform::LogType::Log, "OnSocketErrorEvent err = err_networkdisconnect"));
    EXPECT_TRUE(log.HasPrefix(platform::LogType::Log, "NetworkSystem::Close m_Socket"));
    EXPECT_TRUE(Received("fault"));  // the frame written just before the close still arrived
    EXPECT_EQ(net->socket(), nullptr);
    EXPECT_FALSE(net->connected());

    // Connects again with the address, account, user and callback of the last Connect, which is
    // why a second entry appears in outcomes.
    ASSERT_TRUE(net->NoParamConnect());
    ASSERT_TRUE(StepUntil([&] { return outcomes.size() == 2 && Received("welcome", 2); }));
    EXPECT_EQ(outcomes, (std::vector<bool>{true, true}));
    EXPECT_EQ(m_Server->Accepted(), 2);
    const Value again = Msg({{"cmd", "echo"}, {"round", 2}});
    ASSERT_TRUE(SendMessage(again));
    // The received list is never empty here, since two welcomes were already waited for, so back()
    // is valid.
    ASSERT_TRUE(StepUntil([&] { return received.back() == again; }));
    EXPECT_EQ(errors, 1);
}

TEST_F(NetworkSystemTest, ParameterAndStateChecks) {
    StartServer();
    LogCapture log;
    struct Case {
        const char* name;
        std::string url;
        int port;
        const char* message;
    };
    const Case cases[] = {
        {"port 0", "127.0.0.1", 0, "NetworkSystem::Connect error: port is invalid!"},
        {"port 65535", "127.0.0.1", 65535, "NetworkSystem::Connect error: port is invalid!"},
        {"blank url", "  \t", 80, "NetworkSystem::Connect error: url is invalid!"},
        {"empty url", "", 80, "NetworkSystem::Connect error: url is invalid!"},
    };
    // A bad parameter is refused at once with false and a log line, before a socket is made, so
    // the null callback is never needed. Both ends of the port range, 0 and 65535, count as
    // invalid.
    for (const auto& c : cases) {
        EXPECT_FALSE(net->Connect(c.url, c.port, 1, "x", nullptr)) << c.name;
        EXPECT_TRUE(log.HasPrefix(platform::LogType::Log, c.message)) << c.name;
        EXPECT_FALSE(net->isConnecting()) << c.name;
        EXPECT_EQ(net->socket(), nullptr) << c.name;
    }
    // The refused calls above left no parameters behind, so there is nothing to repeat.
    EXPECT_FALSE(net->NoParamConnect());
    EXPECT_TRUE(log.HasPrefix(platform::LogType::Log, "NetworkSystem::NoParamConnect error: no param..."));
    const char body[] = "abc";
    EXPECT_FALSE(net->Send(103, body, 3));
    EXPECT_TRUE(log.HasPrefix(platform::LogType::Log, "NetworkSystem::Send error: current is not connect!"));
    EXPECT_FALSE(net->SendStart(1, "x"));
    EXPECT_TRUE(
        log.HasPrefix(platform::LogType::Log, "NetworkSystem::SendStart error: current is not connect!"));

    // A host name is resolved; a second Connect while the first runs is refused.
    ASSERT_TRUE(
        net->Connect("localhost", m_Server->Port(), 1, "x", [this](bool ok) { outcomes.push_back(ok); }));
    // No step has run since the first Connect, so that attempt is still open. The refusal must not
    // disturb it, and the callback below still reports true.
    EXPECT_FALSE(net->Connect("127.0.0.1", m_Server->Port(), 1, "x", nullptr));
    EXPECT_TRUE(
        log.HasPrefix(platform::LogType::Log, "NetworkSystem::Connnect error: current is connecting..."));
    ASSERT_TRUE(StepUntil([&] { return !outcomes.empty(); }));
    EXPECT_EQ(outcomes, std::vector<bool>{true});
    // Once accepted, the same call is refused for a different reason, with its own log line.
    EXPECT_FALSE(net->Connect("127.0.0.1", m_Server->Port(), 1, "x", nullptr));
    EXPECT_TRUE(
        log.HasPrefix(platform::LogType::Log, "NetworkSystem::Connnect error: current has connected!"));

    // Bodies longer than a pooled stream can hold are refused without aborting.
    const std::vector<char> big(NetworkSystem::MAX_SEND_BODY + 1, 'x');
    // One byte over the limit. The refusal concerns only this message, so the connection has to
    // stay up.
    EXPECT_FALSE(net->Send(103, big.data(), static_cast<std::uint32_t>(big.size())));
    EXPECT_TRUE(net->connected());

    // A name that does not resolve reaches the caller as an error and changes nothing.
    net->Close();
    // Resolution happens inside Connect, so its failure is thrown to the caller rather than passed
    // to the callback. Names under .invalid are reserved and never resolve.
    EXPECT_THROW(net->Connect("no-such-host.invalid", 1, 1, "x", nullptr), platform::SocketError);
    EXPECT_FALSE(net->isConnecting());
    EXPECT_EQ(net->socket(), nullptr);
}

TEST_F(NetworkSystemTest, NumericAddressesAreNotResolved) {
    // 10.0.0.1 would be connected to as it stands; the text around a dotted quad is kept too, so an
    // address that is not one fails in the connect, not in resolution.
    ASSERT_TRUE(net->Connect("x10.0.0.1x", 80, 1, "x", [this](bool ok) { outcomes.push_back(ok); }));
    // Had the text been treated as a host name, Connect would have thrown, as it does for an
    // unknown name. Instead the attempt starts and its failure arrives as false.
    ASSERT_TRUE(StepUntil([&] { return !outcomes.empty(); }));
    EXPECT_EQ(outcomes, std::vector<bool>{false});
}

TEST_F(NetworkSystemTest, CloseWhileConnectingEndsTheAttempt) {
    // A listener whose accept queue is full leaves connects pending.
    platform::TcpListener full("127.0.0.1", 0, 0);
    // Holds the sockets that did connect, so that they keep their places in the accept queue.
    std::vector<std::shared_ptr<platform::TcpSocket>> fillers;
    for (int i = 0; i < 8; ++i) {
        auto s = platform::TcpSocket::Create();
        // A blocking connect would hang the test once the queue is full, so each one runs on its
        // own thread. The socket is captured by value so that it lives as long as the task.
        auto attempt = std::async(std::launch::async, [s, port = full.Port()] {
            try {
                s->Connect("127.0.0.1", port);
            } catch (...) {
            }
        });
        // An attempt still waiting after 100 ms means the queue is full. The future of std::async
        // waits for its task when destroyed, so the socket is shut down first to end the connect,
        // or leaving the loop body would block.
        if (attempt.wait_for(100ms) == std::future_status::timeout) {
            s->Shutdown();
            break;
        }
        fillers.push_back(s);
    }
    ASSERT_TRUE(net->Connect("127.0.0.1", full.Port(), 1, "x", [this](bool ok) { outcomes.push_back(ok); }));
    StepFor(150ms);
    // How many connects a full queue lets through depends on the system, so the test is skipped
    // when the attempt did not stay pending.
    if (!net->isConnecting()) GTEST_SKIP() << "the kernel completed the connect";
    net->Close();
    EXPECT_FALSE(net->isConnecting());
    StepFor(100ms);
    EXPECT_TRUE(outcomes.empty());  // the cancelled attempt's outcome is ignored

    // The service has to be usable after the cancelled attempt. The single true shows that the old
    // outcome did not turn up late either.
    StartServer();
    ASSERT_TRUE(ConnectToServer());
    ASSERT_TRUE(StepUntil([&] { return !outcomes.empty(); }));
    EXPECT_EQ(outcomes, std::vector<bool>{true});
}

TEST_F(NetworkSystemTest, EncryptedConnectionEndToEnd) {
    devserver::TcpServerOptions options;
    options.blowfishKey = kKey;
    StartServer(options);
    NetworkSettings settings;
    settings.blowfishKey = kKey;
    // Must come before the connect, because the filter is installed for each connection as it is
    // made.
    net->Configure(settings);
    ASSERT_TRUE(ConnectToServer());
    ASSERT_TRUE(StepUntil([&] { return Received("welcome"); }));
    ASSERT_NE(net->filter(), nullptr);
    std::string longText(3000, 'z');
    const Value v = Msg({{"cmd", "echo"}, {"text", Value(longText)}});
    ASSERT_TRUE(SendMessage(v));
    ASSERT_TRUE(StepUntil([&] { return received.back() == v; }));
    // The server reads the start request's id correctly, so the first frame already went through
    // the encryption.
    EXPECT_EQ(ServerFrames()[0].id, 101);

    // Scripts see the filter and the socket as objects, and nil once the connection is closed.
    platform::LuaEnv env;
    // Returns the first value of the script, or a default Value when it returns none. A script
    // error is reported with its message and does not stop the test.
    auto run = [&env](const std::string& code) {
        auto r = env.DoString(code);
        EXPECT_TRUE(r.ok) << r.error.message;
        return r.values.empty() ? platform::Value() : r.values[0];
    };
    EXPECT_EQ(run("return CS.NetworkSystem.instance.filter.name").AsString(), "BlowfishFilter");
    EXPECT_TRUE(run("return CS.NetworkSystem.instance.socket.Connected").AsBool());
    EXPECT_EQ(run("return CS.NetworkSystem.instance.socket.RemoteEndPoint").AsString(),
              "127.0.0.1:" + std::to_string(m_Server->Port()));
    // Stored in a Lua global, so the script still holds the socket after the service has let go of
    // it.
    run("kept = CS.NetworkSystem.instance.socket");
    net->Close();
    EXPECT_TRUE(run("return CS.NetworkSystem.instance.socket == nil").AsBool());
    EXPECT_FALSE(run("return kept.Connected").AsBool()) << "a kept handle stays valid and reads closed";
}

TEST_F(NetworkSystemTest, InjectedFaultsAreSurvived) {
    struct Case {
        const char* name;
        const char* faults;
        bool encrypted;
        const char* error;  // expected socket error, or null when the connection stays up
    };
    // The first three rows disturb only how the bytes arrive, so the connection must survive them.
    // The others break the stream itself, and each has to end in its own error name.
    const Case cases[] = {
        {"byte by byte", "byte_by_byte", false, nullptr},
        {"byte by byte, encrypted", "byte_by_byte", true, nullptr},
        {"delay", "delay_ms=30", false, nullptr},
        {"oversized length", "oversize", false, "err_networkframetoolarge"},
        {"oversized length, encrypted", "oversize", true, "err_networkframetoolarge"},
        {"garbage, encrypted", "garbage=64", true, "err_networkinvalidenvelope"},
        {"close after 2 frames", "close_after=2", false, "err_networkdisconnect"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        devserver::TcpServerOptions options;
        if (c.encrypted) options.blowfishKey = kKey;
        StartServer(options);
        // Built anew for every row, so a plain row after an encrypted one really drops the key.
        NetworkSettings settings;
        if (c.encrypted) settings.blowfishKey = kKey;
        net->Configure(settings);
        ASSERT_TRUE(ConnectToServer());
        ASSERT_TRUE(StepUntil([&] { return Received("welcome"); }));
        // Created inside the loop, so a row is judged only by its own log lines.
        LogCapture log;
        const int errorsBefore = errors;
        // The fault is switched on by a message after the welcome, so every row starts from a
        // connection known to work.
        ASSERT_TRUE(SendMessage(FaultMessage(c.faults)));
        if (c.error) {
            ASSERT_TRUE(StepUntil([&] { return errors > errorsBefore; }));
            EXPECT_TRUE(
                log.HasPrefix(platform::LogType::Log, std::string("OnSocketErrorEvent err = ") + c.error));
            EXPECT_EQ(net->socket(), nullptr);
        } else {
            // The row's name makes the echo unique, so a message from another row cannot pass for
            // it.
            const Value v = Msg({{"cmd", "echo"}, {"case", c.name}});
            ASSERT_TRUE(SendMessage(v));
            ASSERT_TRUE(StepUntil([&] { return received.back() == v; }));
            EXPECT_EQ(errors, errorsBefore);
        }
        net->Close();
        m_Server->Stop();
        m_Server.reset();
        // Without this the welcome of this row would satisfy the next row's wait before its
        // connection is up.
        received.clear();
    }
}

TEST_F(NetworkSystemTest, FrameLimitIsASetting) {
    StartServer();
    NetworkSettings settings;
    settings.maxFrameBytes = 200;
    net->Configure(settings);
    ASSERT_TRUE(ConnectToServer());
    ASSERT_TRUE(StepUntil([&] { return Received("welcome"); }));
    LogCapture log;
    // The welcome fits within 200 bytes, but the echo carries 300 characters of padding and does
    // not. The request itself is sent normally: the limit is applied to the frame coming back,
    // hence id 104 in the warning.
    ASSERT_TRUE(SendMessage(Msg({{"cmd", "echo"}, {"pad", Value(std::string(300, 'p'))}})));
    ASSERT_TRUE(StepUntil([&] { return errors > 0; }));
    EXPECT_TRUE(log.HasPrefix(platform::LogType::Warning, "MessageReader::process: frame 104 announces"));
    EXPECT_TRUE(log.HasPrefix(platform::LogType::Log, "OnSocketErrorEvent err = err_networkframetoolarge"));
    EXPECT_FALSE(net->connected());
}

TEST_F(NetworkSystemTest, SocketErrorsOfAnEarlierConnectionAreIgnored) {
    StartServer();
    LogCapture log;
    // Raised for a connection already closed, delivered while the next one is being made ...
    ASSERT_TRUE(ConnectToServer());
    // The event is broadcast by hand, without the current connection having failed, so the service
    // must not take it for its own.
    EventDispatcher::instance()->Broadcast("NETWORK_SOCKET_ERROR",
                                           {platform::Value("err_networkdisconnect")});
    ASSERT_TRUE(StepUntil([&] { return Received("welcome"); }));
    // ... and once it is up.
    EventDispatcher::instance()->Broadcast("NETWORK_SOCKET_ERROR",
                                           {platform::Value("err_networkdisconnect")});
    StepFor(30ms);
    EXPECT_EQ(errors, 0);
    EXPECT_TRUE(net->connected());
    // One line for each of the two broadcasts, which shows that both were delivered and turned
    // away rather than lost.
    EXPECT_EQ(log.Count(platform::LogType::Log, "OnSocketErrorEvent ignored"), 2);
    const Value v = Msg({{"cmd", "echo"}, {"still", "up"}});
    ASSERT_TRUE(SendMessage(v));
    ASSERT_TRUE(StepUntil([&] { return received.back() == v; }));
}

TEST_F(NetworkSystemTest, ScriptFacingMembersAreRegistered) {
    const auto& registry = platform::TypeRegistry::Instance();
    const platform::TypeInfo* type = registry.Find("NetworkSystem");
    ASSERT_NE(type, nullptr);
    // Scripts look these members up by name, so renaming one in C++ without keeping its registered
    // name would break them.
    for (const char* m :
         {"NoParamConnect", "Connect", "Close", "Send", "SendStart", "HttpGetRequest", "HttpPostRequest"})
        EXPECT_FALSE(type->FindMethods(m).empty()) << m;
    for (const char* p :
         {"connected", "isConnecting", "filter", "onNetworkErrorHandle", "onNetworkChangeHandle"})
        EXPECT_NE(type->FindProperty(p), nullptr) << p;
    EXPECT_NE(registry.FindEnum("NET_MESSAGE_TYPE"), nullptr);
    EXPECT_EQ(NetworkSystem::instance(), net);
}

// The scripts reconnect from their error handler: that connection is not closed by the failure it answers,
// and a failure seen by both worker threads (the server resets while the client keeps sending) reaches the
// handler once, so each failure starts exactly one reconnect.
TEST_F(NetworkSystemTest, EachFailureReachesTheHandlerOnceAndAReconnectFromItSurvives) {
    StartServer();
    LogCapture log;
    // Replaces the handler from SetUp, so it has to count the errors itself.
    net->onNetworkErrorHandle = [this] {
        ++errors;
        EXPECT_TRUE(net->NoParamConnect()) << "the failed connection is closed before the handler runs";
    };
    constexpr int kRounds = 5;
    ASSERT_TRUE(ConnectToServer());
    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Welcomes add up over the rounds, so round 3 waits for the third one, which only the
        // second reconnect can bring.
        ASSERT_TRUE(StepUntil([&] { return net->connected() && Received("welcome", round); }));
        ASSERT_TRUE(SendMessage(Msg({{"cmd", "fault"}, {"close", true}})));
        // Keep the send thread busy so that it meets the reset too.
        ASSERT_TRUE(StepUntil([&] {
            // The result is ignored on purpose: the connection may fail between the check and the
            // send, which is the very case this loop tries to hit.
            if (net->connected()) SendMessage(Msg({{"cmd", "echo"}, {"pad", std::string(2000, 'x')}}));
            return errors >= round;
        }));
    }
    // One welcome from the first connection and one from each of the five reconnects make six.
    ASSERT_TRUE(StepUntil([&] { return net->connected() && Received("welcome", kRounds + 1); }));
    StepFor(50ms);
    // A failure reported twice would raise this above 5 and start an extra reconnect, which the
    // server's count of accepted connections would show too.
    EXPECT_EQ(errors, kRounds);
    EXPECT_EQ(log.Count(platform::LogType::Log, "OnSocketErrorEvent err ="), kRounds);
    EXPECT_TRUE(net->connected()) << "the last reconnect is still up";
    EXPECT_EQ(m_Server->Accepted(), kRounds + 1);
}

// An encryption that is configured but cannot be set up refuses every connection instead of running one
// in the clear.
TEST_F(NetworkSystemTest, UnusableBlowfishKeyRefusesToConnect) {
    StartServer();
    LogCapture log;
    NetworkSettings settings;
    settings.blowfishKey = std::vector<std::uint8_t>{0x01};  // below the cipher's shortest key
    net->Configure(settings);
    EXPECT_FALSE(ConnectToServer());
    EXPECT_TRUE(
        log.Has(platform::LogType::Error, "NetworkSystem::Connect error: the Blowfish key cannot be used"));
    // Gives a connection made in spite of the refusal time to reach the server, so the zero below
    // means something.
    StepFor(30ms);
    EXPECT_EQ(m_Server->Accepted(), 0);
    // Default settings have no key, which is a valid plain configuration, unlike a key that is
    // present but unusable.
    net->Configure(NetworkSettings{});
    ASSERT_TRUE(ConnectToServer()) << "a usable configuration connects again";
    // Exactly one entry: the refused attempt returned false and never called back.
    EXPECT_TRUE(StepUntil([&] { return outcomes == std::vector<bool>{true}; }));
}

}  // namespace
