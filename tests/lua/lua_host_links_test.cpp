// The version link as the client wires it, against the real version type: the installed version comes
// from MRVVersion.AppVersion() (the host-activity bridge reading the settings).
#include "client/lua_host_wiring.h"
#include "lua_host_fixture.h"
#include "platform/device/host_activity.h"

using namespace luahost;

namespace {

class LuaHostLinksTest : public LuaHostTest {};

TEST_F(LuaHostLinksTest, AppVersionComesFromTheRegisteredVersionType) {
    settings->Set("app.package_name", "com.example.game");
    settings->Set("app.version_name", "1.2");
    settings->Set("app.version_code", 7);
    platform::HostActivity::Reset();
    ConnectLuaHostLinks();  // the client's links, not the fixture's stand-ins
    LuaHostLinks::uiRoot = [] { return nullptr; };
    EXPECT_EQ(LuaHostLinks::AppVersion(), "1.2.7");
    LuaHostLinks::serverVersion = [] { return std::string("1.3.0"); };
    LuaSystem::instance()->Create(Reader({{"preload.lua", ""}}));
    EXPECT_EQ(Global("AppVersionString").AsString(), "1.3.0");
    EXPECT_EQ(Global("AppVersionValue").AsInt(), (1 << 24) + (3 << 16));
    platform::HostActivity::Reset();
}

TEST_F(LuaHostLinksTest, VersionTextRules) {
    struct Case {
        const char* text;
        const char* shown;
        std::uint32_t value;
    } cases[] = {
        {"1.2.3", "1.2.3", (1u << 24) + (2u << 16) + (3u << 8)},
        {"1.2", "1.2.0", (1u << 24) + (2u << 16)},
        {" 2 . 0 . 1 . 9", "2.0.1", (2u << 24) + (1u << 8)},
        {"1.2.3.4.5", "0.0.0", 0},
        {"x.2", "0.2.0", 2u << 16},
        {"", "0.0.0", 0},
        {"1.2.300", "1.2.300", (1u << 24) + (2u << 16) + (300u << 8)},
    };
    for (const auto& c : cases) {
        const LuaVersion v = LuaVersion::Parse(c.text);
        EXPECT_EQ(v.ToString(), c.shown) << c.text;
        EXPECT_EQ(v.Value(), c.value) << c.text;
    }
}

}  // namespace
