// The road of a script message through the real network service and the development game server on
// loopback: xluaplus.send -> LuaStatic::SendData -> NetworkSystem::Send(103) -> server, and the server's
// 104 frames -> LuaSystem::ProcessRecvData -> the plug-in -> OnNetMessage.
#include <chrono>
#include <mutex>
#include <thread>

#include "events/event_dispatcher.h"
#include "lua_host_fixture.h"
#include "net/devserver/tcp_game_server.h"
#include "net/net_message_type.h"
#include "net/network_system.h"

using namespace luahost;
using namespace std::chrono_literals;

namespace {

// The server reports frames through a callback, and the test waits by stepping the world. `mutex`
// guards only `serverIds`; `outcomes` is filled by the Connect callback without a lock and so
// relies on that callback running on the test's thread.
class LuaNetworkTest : public LuaHostTest {
protected:
    std::unique_ptr<devserver::TcpGameServer> server;
    std::mutex mutex;
    std::vector<std::uint16_t> serverIds;
    std::vector<bool> outcomes;

    void SetUp() override {
        LuaHostTest::SetUp();
        platform::SceneObject::CreateObject("__Boot__");
        EventDispatcher::CreateInstance();
        NetworkSystem::CreateInstance();
        // `got` is a global so that a test can empty it between connections; `count` then looks
        // only at messages received since.
        LuaSystem::CreateInstance()->Create(Reader({{"preload.lua", R"(
            got = {}
            function OnNetMessage(v) got[#got + 1] = v end
            function count(cmd) local n = 0 for _, v in ipairs(got) do if v.cmd == cmd then n = n + 1 end end return n end
        )"}}));
        devserver::TcpServerOptions options;
        options.onFrame = [this](int, std::uint16_t id, const std::string&) {
            std::lock_guard lock(mutex);
            serverIds.push_back(id);
        };
        server = std::make_unique<devserver::TcpGameServer>(std::move(options));
        // Port 0 lets the system choose a free port, so tests must ask server->Port() for the real
        // one.
        server->Start("127.0.0.1", 0);
    }
    void TearDown() override {
        NetworkSystem::instance()->Close();
        // `server` is declared first and therefore destroyed last, after the mutex and the list
        // its callback uses. Stopping it here keeps a late frame from touching them.
        server->Stop();
        LuaHostTest::TearDown();
    }
    // The condition is tested before each step, so one that already holds costs no frame. The
    // limit is ten seconds of real time, because the world's clock is virtual; the short sleep
    // leaves the server time to answer.
    bool StepUntil(const std::function<bool()>& cond) {
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (!cond()) {
            if (std::chrono::steady_clock::now() > end) return false;
            world.Step();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    // The command is pasted between single quotes, so it must not contain a quote itself.
    int Count(const std::string& cmd) {
        return static_cast<int>(Run("return count('" + cmd + "')").front().AsInt());
    }
    int ServerFrames(std::uint16_t id) {
        std::lock_guard lock(mutex);
        return static_cast<int>(std::count(serverIds.begin(), serverIds.end(), id));
    }
};

TEST_F(LuaNetworkTest, ScriptMessagesTravelBothWays) {
    const std::uint16_t c2s = ToMessageId(NET_MESSAGE_TYPE::MSG_REMOTE_C2S);
    Run("xluaplus.send({cmd = 'echo', early = true})");  // not connected yet: dropped in silence
    ASSERT_TRUE(NetworkSystem::instance()->Connect("127.0.0.1", server->Port(), 7, "chef",
                                                   [this](bool ok) { outcomes.push_back(ok); }));
    // Waits for both signs: the client's connect result and the server's "welcome" having reached
    // the script.
    ASSERT_TRUE(StepUntil([&] { return !outcomes.empty() && Count("welcome") == 1; }));
    EXPECT_EQ(outcomes, std::vector<bool>{true});
    // Still zero after the connection stands, so the early message was not kept and sent later.
    EXPECT_EQ(ServerFrames(c2s), 0);

    Run("xluaplus.send({cmd = 'echo', dish = 'sashimi', items = {1, 2, 3}})");
    ASSERT_TRUE(StepUntil([&] { return Count("echo") == 1; }));
    EXPECT_EQ(ServerFrames(c2s), 1);
    // The number, the text and the nested array all have to survive the way out and back;
    // `items[3]` shows that the order is kept too.
    EXPECT_EQ(
        Run("for _, v in ipairs(got) do if v.cmd == 'echo' then return v.dish, #v.items, v.items[3] end end"),
        (platform::ValueList{"sashimi", 3, 3}));
}

TEST_F(LuaNetworkTest, RewardAdCoinsAreCountedByTheServerPerUser) {
    // The server adds its own amount whatever the client claims, and keeps each user's total across
    // connections.
    auto connectAs = [&](const char* user) {
        NetworkSystem::instance()->Close();
        // Emptying `got` and `outcomes` makes the wait below count the new connection's welcome,
        // not the previous one's.
        Run("got = {}");
        outcomes.clear();
        ASSERT_TRUE(NetworkSystem::instance()->Connect("127.0.0.1", server->Port(), 7, user,
                                                       [this](bool ok) { outcomes.push_back(ok); }));
        ASSERT_TRUE(StepUntil([&] { return !outcomes.empty() && Count("welcome") == 1; })) << user;
    };
    struct Case {
        const char* name;
        const char* user;
        bool reconnect;
        std::int64_t total;
    } cases[] = {
        {"first reward", "chef", true, 50},
        {"second reward on the same connection", "chef", false, 100},
        {"the same user after a reconnection", "chef", true, 150},
        {"another user starts from nothing", "cook", true, 50},
    };
    for (const Case& c : cases) {
        if (c.reconnect) connectAs(c.user);
        // Without a reconnection `got` still holds earlier rewards. In the second case `before` is
        // 1 and the wait is for 2.
        const int before = Count("ad_reward");
        Run("xluaplus.send({cmd = 'ad_reward', coins = 1000000})");
        ASSERT_TRUE(StepUntil([&] { return Count("ad_reward") == before + 1; })) << c.name;
        // The last reward in the list is the one just answered. The claim was 1000000 and `coins`
        // is still 50; for "chef" the totals run 50, 100, 150, while "cook" starts again at 50.
        EXPECT_EQ(Run("local last for _, v in ipairs(got) do if v.cmd == 'ad_reward' then last = v end end "
                      "return last.coins, last.total"),
                  (platform::ValueList{50, c.total}))
            << c.name;
    }
}

}  // namespace
