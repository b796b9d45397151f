// The client under the virtual clock: the boot sequence, Splash -> Update -> Start -> Login with the shell's
// log lines in order, and a recovery that returns to "Update" and walks on again.
#include <gtest/gtest.h>

#include <fstream>

#include "client/boot.h"
#include "client/game_loading.h"
#include "content/resource_system.h"
#include "flow_test_support.h"
#include "lua/lua_system.h"
#include "net/network_system.h"
#include "platform/content/content_system.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/sdk/device_scenario.h"
#include "platform/sdk/simulated_device.h"
#include "platform/tween/tween_manager.h"
#include "shell/app_config.h"

namespace {

namespace fs = std::filesystem;
using flowtest::SceneTrace;

// Compares by name and takes a plain literal, so it can serve as the condition of the RunUntil
// calls below.
bool ActiveIs(const char* name) {
    return platform::SceneManager::GetActiveScene().name() == name;
}

// The order is part of the check: these lines are compared one by one with the log file, so
// creating the services in another order breaks the walk test.
const std::vector<std::string> kBootLines = {
    "Singleton GameSDK Create.",
    "Singleton EventDispatcher Create.",
    "Singleton TimerManager Create.",
    "Singleton ResourceSystem Create.",
    "Singleton NetworkSystem Create.",
    "Singleton LuaSystem Create.",
    "Boot Create UIRoot!",
    "=== !!! App Boot Initialize Complate!!! ===",
};
// Scene "Update" without a server version: the content catalog system starts, the version file cannot be
// had, and the start goes on.
#define GS_UPDATE_WITHOUT_SERVER "AssetCatalog初始化完成", "开始检查服务器版本", "更新完成，进入下一个场景！"
// The first start on a fresh device: the maker SDK asks for the permissions and initialises.
const std::vector<std::string> kFirstStartLines = {
    "InitAndroid MORVA_SDK_PERMISSION_TIMESTAMP 、0、True",
    "SDK Initialize Success",
    "Singleton TapGameSDK Create.",
    "TapGameSDK.instance.InitializeFalse",
    "Singleton TapGameAdsSDK Create.",
    "TapGameAdsSDK.instance.InitializeFalse",
    GS_UPDATE_WITHOUT_SERVER,
    "ResourceSystem Initailize Complate!",
    "LuaReader:Load scripts:2/2",
    "Scripts Load Complate!",
    "LuaSystem Create Lua!",
    "Singleton AudioSystem Create.",
    "SystemDevice gameshell headless, demo",
    "Screen.SafeArea (x:0.00, y:0.00, width:1920.00, height:1080.00)",
    "Screen.Size 1920,1080",
};
// After a recovery (which closes the Lua environment first) every SDK is initialised: no SDK lines, no
// creation lines.
const std::vector<std::string> kAgainStartLines = {
    "LuaSystem Close Lua!",
    GS_UPDATE_WITHOUT_SERVER,
    "ResourceSystem Initailize Complate!",
    "LuaReader:Load scripts:2/2",
    "Scripts Load Complate!",
    "LuaSystem Create Lua!",
    "SystemDevice gameshell headless, demo",
    "Screen.SafeArea (x:0.00, y:0.00, width:1920.00, height:1080.00)",
    "Screen.Size 1920,1080",
};

// The value of a Lua global of the running environment, as text.
std::string LuaGlobal(const char* name) {
    // The environment is null between a recovery and the next start, which gets its own marker
    // text and not a crash.
    platform::LuaEnv* env = LuaSystem::instance()->lua();
    if (!env) return "<no environment>";
    // tostring turns every value into a string, a number as well as nil, so one kind check is
    // enough. A global that was never set reads "nil", which differs from both marker texts.
    auto r = env->DoString(std::string("return tostring(") + name + ")");
    if (!r || r.values.empty() || r.values[0].kind() != platform::ValueKind::String) return "<error>";
    return r.values[0].AsString();
}

TEST(FlowTest, WalksToLoginAndRecoversToUpdate) {
    logtest::TempDir work("flow");
    const fs::path app = flowtest::AppWithScripts(work.path());
    // An empty path means that the scripts could not be packed; without them the walk could never
    // reach the login scene.
    ASSERT_FALSE(app.empty()) << "gameshell-pack build failed";
    ClientHost client(flowtest::VirtualOptions(flowtest::DemoSettings(work.path() / "data", app)));
    // Created before the start so that the first scene, Splash, is recorded as well.
    SceneTrace scenes;
    client.Start();
    ASSERT_NE(Boot::instance(), nullptr);
    ASSERT_TRUE(Boot::instance()->UIRoot);
    ASSERT_TRUE(client.world().RunUntil([] { return ActiveIs("Login"); }, 4000));
    ASSERT_EQ(scenes.names, (std::vector<std::string>{"Splash", "Update", "Start", "Login"}));
    // Entry 1 is the time at which Update was loaded, and so the end of the splash.
    EXPECT_NEAR(scenes.times[1], 4.0, 0.06) << "the splash lasts 4 seconds";
    EXPECT_EQ(LuaGlobal("PRELOADED"), "true");
    EXPECT_EQ(LuaGlobal("MAIN_RUNS"), "1") << "main.lua ran once in the environment";

    EXPECT_GT(client.content().LoadedAssetCount(), 0u) << "the scripts were read from the content";

    // The scripts pause the game and ask for a return to the start.
    platform::SceneObject* uiWindow = platform::SceneObject::CreateObject(
        "Window", &Boot::instance()->UIRoot->MainCanvas.Get()->transform());
    // A fade under way when the game returns to the start is killed, never completed: its end value is
    // not jumped to and its completion does not run.
    float fade = 0.0f;
    bool faded = false;
    // The fade runs for 100 seconds, far longer than the return to Update takes, so it is still
    // under way when the tweens are killed.
    platform::Tween tween = platform::TweenManager::Instance().FromTo<float>(
        0.0f, 1.0f, 100.0f, [&fade](const float& v) { fade = v; });
    tween.SetUpdate(true).OnComplete([&faded] { faded = true; });
    // The game is left paused on purpose: the recovery has to work at time scale 0 and set it back
    // to 1, which is checked below.
    platform::Time::SetTimeScale(0.0f);
    // The flag has to be set before the scene is loaded; without it the Loading scene does
    // nothing.
    GameLoading::IsReturnStart = true;
    platform::SceneManager::LoadScene("Loading");
    ASSERT_TRUE(client.world().RunUntil([] { return ActiveIs("Update"); }, 100));
    EXPECT_FALSE(tween.IsActive()) << "tweens are killed";
    EXPECT_FALSE(faded) << "and not completed";
    // Completing the fade would have set the value to 1, so a value below one half shows that it
    // was cut off.
    EXPECT_LT(fade, 0.5f);
    EXPECT_FLOAT_EQ(platform::Time::timeScale(), 1.0f);
    // The window made above hung on this canvas, so it is gone now and its pointer must not be
    // used again.
    EXPECT_EQ(Boot::instance()->UIRoot->MainCanvas.Get()->childCount(), 0) << "the UI root was reset";
    (void)uiWindow;
    // The old environment is closed before Update is reached, and a new one is only created later
    // in the start, so scripts cannot run in between.
    EXPECT_EQ(LuaSystem::instance()->lua(), nullptr) << "the Lua environment was closed";
    EXPECT_FALSE(NetworkSystem::instance()->connected());
    EXPECT_EQ(client.content().LoadedAssetCount(), 0u) << "the resource caches were cleaned";
    ASSERT_TRUE(client.world().RunUntil([] { return ActiveIs("Login"); }, 4000));
    // The trace goes on from the first walk: four scenes, then Loading and the three from Update
    // on. Splash is not shown again.
    EXPECT_EQ(scenes.names, (std::vector<std::string>{"Splash", "Update", "Start", "Login", "Loading",
                                                      "Update", "Start", "Login"}));
    // The counter is a global of the environment. Had the old one been kept, main.lua would have
    // raised it to 2.
    EXPECT_EQ(LuaGlobal("MAIN_RUNS"), "1") << "a fresh environment ran main.lua again";

    // A second recovery works the same way: the flag is never reset by the shell.
    platform::SceneManager::LoadScene("Loading");
    ASSERT_TRUE(client.world().RunUntil([] { return ActiveIs("Login"); }, 4000));
    // The flag is static, so it is cleared by hand for the tests that follow.
    GameLoading::IsReturnStart = false;
    // Fetched before the shutdown, which closes the log and empties the path.
    const fs::path file = Logger::CurrentFilePath();
    client.Shutdown();

    std::vector<std::string> expected = kBootLines;
    expected.insert(expected.end(), kFirstStartLines.begin(), kFirstStartLines.end());
    // One block of restart lines for each of the two recoveries. The kill line comes after them
    // once, since a recovery does not end the boot object.
    expected.insert(expected.end(), kAgainStartLines.begin(), kAgainStartLines.end());
    expected.insert(expected.end(), kAgainStartLines.begin(), kAgainStartLines.end());
    expected.push_back("=== !!! App Boot Kill !!! ===");
    // The full list is compared, so a line that is new, missing or moved in the shell's start has
    // to be changed in the lists above too.
    EXPECT_EQ(flowtest::LogMessages(file, "INFO"), expected);
    EXPECT_EQ(flowtest::LogMessages(file, "ERROR"), std::vector<std::string>{});
}

TEST(FlowTest, LoadingSceneWithoutTheFlagDoesNothing) {
    logtest::TempDir data("flow");
    ClientHost client(flowtest::VirtualOptions(flowtest::DemoSettings(data.path())));
    client.Start();
    ASSERT_TRUE(client.world().RunUntil([] { return ActiveIs("Login"); }, 4000));
    // Set explicitly because the flag is static and its value must not depend on the tests run
    // before.
    GameLoading::IsReturnStart = false;
    platform::Transform& canvas = Boot::instance()->UIRoot->MainCanvas.Get()->transform();
    platform::SceneObject::CreateObject("Window", &canvas);
    // Counted after the window is added, so the canvas has at least one child that a wrong
    // teardown would remove.
    const int windows = canvas.childCount();
    platform::SceneManager::LoadScene("Loading");
    // Gives the Loading scene 30 frames in which a recovery would have begun; the scene must still
    // be active afterwards.
    client.world().RunFrames(30);
    EXPECT_TRUE(ActiveIs("Loading"));
    EXPECT_EQ(canvas.childCount(), windows) << "nothing was torn down";
}

TEST(FlowTest, GreyModeMarkerIsSeenBeforeTheUpdateScene) {
    struct Case {
        const char* name;
        bool marker;
        const char* cdnEnd;
    };
    const Case cases[] = {
        {"marker present: grey mode and the latest badge", true, "/release_by_badge/latest/content"},
        {"no marker: the current badge", false, "/release_by_badge/current/content"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logtest::TempDir data("flow");
        // The marker has to lie in the data folder before the client starts. Its text is
        // arbitrary, so it is the file's presence that counts.
        if (c.marker) std::ofstream(data.path() / "roziv.flag") << "anything";
        ClientHost client(flowtest::VirtualOptions(flowtest::DemoSettings(data.path())));
        std::string cdnAtUpdate;
        // The address is read at the moment Update is loaded, which proves that the marker was
        // already taken into account by then and not during that scene.
        platform::SceneManager::AddSceneLoaded([&](platform::Scene& s, platform::LoadSceneMode) {
            if (s.name() == "Update") cdnAtUpdate = AppConfig::C_CDN_URL();
        });
        client.Start();
        ASSERT_TRUE(client.world().RunUntil([] { return ActiveIs("Update"); }, 200));
        EXPECT_EQ(AppConfig::G_GREY_MODE, c.marker);
        // A shorter address would make the unsigned subtraction below wrap around, and substr
        // would throw instead of giving a readable failure.
        ASSERT_GE(cdnAtUpdate.size(), std::string(c.cdnEnd).size());
        // Only the end is compared: with the marker it names the latest badge, without it the
        // current one.
        EXPECT_EQ(cdnAtUpdate.substr(cdnAtUpdate.size() - std::string(c.cdnEnd).size()), c.cdnEnd);
    }
    // The first case turns this static flag on, so it is put back to off for later tests.
    AppConfig::G_GREY_MODE = false;
}

// The world is set up by hand and not through ClientHost.Start, so that the Start scene can run
// for a while with no boot object.
TEST(FlowTest, GameStartWaitsForTheBootObject) {
    logtest::TempDir data("flow");
    auto settings = flowtest::DemoSettings(data.path());
    // Settings and simulated device are in place before the world is created, since the boot and
    // its SDKs draw on them later.
    platform::Settings::SetCurrent(settings);
    platform::SimulatedDevice::Install(std::make_shared<const platform::DeviceScenario>(), *settings);
    platform::World world;
    world.SetClock(platform::ClockMode::Virtual);
    // The scenes must be known before the world can start one of them by name.
    ClientHost::RegisterAppScenes(flowtest::DemoAppDir());
    world.Start("Start");
    world.RunFrames(10);
    EXPECT_TRUE(ActiveIs("Start"));
    EXPECT_FALSE(ResourceSystem::HasInstance()) << "nothing happens before the boot object exists";
    // The boot is called only now, and the waiting Start scene has to notice it by itself and go
    // on to the login.
    Boot::Initialize();
    ASSERT_NE(Boot::instance(), nullptr);
    // The SDKs' initialisations take a few seconds of game time.
    EXPECT_TRUE(world.RunUntil([] { return ActiveIs("Login"); }, 400));
    EXPECT_TRUE(ResourceSystem::HasInstance());
    // The world goes first, while device and log are still there for the objects that quit. The
    // log is closed last, so lines written during the teardown can still reach it.
    world.Shutdown();
    platform::SimulatedDevice::Reset();
    Logger::Close();
}

}  // namespace
