// The network settings and how the service takes them up.
#include <gtest/gtest.h>

#include <thread>

#include "events/event_dispatcher.h"
#include "net/devserver/tcp_game_server.h"
#include "net/net_module.h"
#include "net/network_system.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/settings/settings.h"

namespace {

// Each row is parsed on its own. A row with ok false must end in a SettingsError, and its keyBytes
// and maxFrame are never read because the loop continues first.
TEST(NetworkSettings, ReadsAndChecksTheKeys) {
    RegisterNetModule();
    struct Case {
        const char* name;
        const char* json;
        bool ok;
        std::size_t keyBytes;
        std::uint32_t maxFrame;
    };
    // The key rows sit on both sides of the accepted lengths: 4 and 56 bytes pass, 3 and 57 are
    // refused. Two hex digits make one byte, so the 56-byte row holds 112 digits.
    const Case cases[] = {
        {"defaults", R"({})", true, 0, MessageReader::DEFAULT_MAX_FRAME_SIZE},
        {"4-byte key", R"({"network":{"blowfish_key":"0a0b0c0d"}})", true, 4,
         MessageReader::DEFAULT_MAX_FRAME_SIZE},
        {"56-byte key",
         R"({"network":{"blowfish_key":"00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff0011223344556677"}})",
         true, 56, MessageReader::DEFAULT_MAX_FRAME_SIZE},
        {"3-byte key", R"({"network":{"blowfish_key":"0a0b0c"}})", false, 0, 0},
        {"57-byte key",
         R"({"network":{"blowfish_key":"00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff001122334455667788"}})",
         false, 0, 0},
        {"not hex", R"({"network":{"blowfish_key":"secretsecret"}})", false, 0, 0},
        {"frame limit", R"({"network":{"max_frame_bytes":65536}})", true, 0, 65536},
        {"frame limit 0", R"({"network":{"max_frame_bytes":0}})", false, 0, 0},
    };
    for (const auto& c : cases) {
        const auto settings = platform::Settings::FromJsonText(c.json);
        if (!c.ok) {
            try {
                NetworkSettings::FromSettings(settings);
                // Reached only when a bad row was accepted. ADD_FAILURE does not return, so the
                // remaining rows are still checked.
                ADD_FAILURE() << c.name;
            } catch (const platform::SettingsError& e) {
                EXPECT_EQ(std::string(e.what()).find("secretsecret"), std::string::npos)
                    << c.name;  // never quoted
            }
            continue;
        }
        const auto s = NetworkSettings::FromSettings(settings);
        // A missing key is an empty optional rather than an empty vector, and is counted here as 0
        // bytes.
        EXPECT_EQ(s.blowfishKey ? s.blowfishKey->size() : 0u, c.keyBytes) << c.name;
        EXPECT_EQ(s.maxFrameBytes, c.maxFrame) << c.name;
    }
    // Upper and lower case digits may be mixed, even within one byte.
    const auto s = NetworkSettings::FromSettings(
        platform::Settings::FromJsonText(R"({"network":{"blowfish_key":"0A0b0C0d"}})"));
    EXPECT_EQ(*s.blowfishKey, (std::vector<std::uint8_t>{0x0A, 0x0B, 0x0C, 0x0D}));
}

TEST(NetworkSettings, TheServiceTakesTheCurrentSettingsWhenItAwakes) {
    RegisterNetModule();
    // Current settings are shared by the whole process, so the old ones are kept to be put back.
    const auto previous = platform::Settings::Current();
    platform::Settings::SetCurrent(std::make_shared<platform::Settings>(
        platform::Settings::FromJsonText(R"({"network":{"blowfish_key":"0a0b0c0d0e0f"}})")));
    devserver::TcpServerOptions options;
    options.blowfishKey = std::vector<std::uint8_t>{0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F};
    devserver::TcpGameServer server(options);
    server.Start("127.0.0.1", 0);
    {
        platform::World world;
        world.SetClock(platform::ClockMode::Virtual);
        platform::SceneObject::CreateObject("__Boot__");
        EventDispatcher::CreateInstance();
        NetworkSystem* net = NetworkSystem::CreateInstance();
        // Put back right after the service is created. The connection below still needs the key,
        // so it works only if the service took the settings when it awoke and not at Connect.
        platform::Settings::SetCurrent(previous);
        EXPECT_EQ(net->filter(), nullptr);  // installed per connection
        // Adding ok counts only the successful outcomes.
        int accepted = 0, payloads = 0;
        net->SetRemoteDataHandler([&](MemoryStream&) { ++payloads; });
        ASSERT_TRUE(net->Connect("127.0.0.1", server.Port(), 1, "k", [&](bool ok) { accepted += ok; }));
        // The world's clock is virtual, so the sleep gives the network threads real time. The
        // bound ends the wait after at least five seconds.
        for (int i = 0; i < 5000 && payloads == 0; ++i) {
            world.Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(accepted, 1);
        EXPECT_EQ(payloads, 1);  // the welcome, readable only through the envelope
        EXPECT_NE(net->filter(), nullptr);
        net->Close();
    }
    server.Stop();
}

}  // namespace
