// The boot object: its creation callback, the UI root, the FPS overlay and the missing-template failure.
#include <gtest/gtest.h>

#include <algorithm>

#include "client/boot.h"
#include "client/client_module.h"
#include "client/host_device.h"
#include "client/startup_watch.h"
#include "flow_test_support.h"
#include "lua/lua_system.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/time.h"
#include "platform/lua/lua_env.h"
#include "platform/reflect/type_registry.h"
#include "shell/app_config.h"
#include "shell/fps_show.h"
#include "shell/logger.h"
#include "support/log_capture.h"

namespace {

namespace fs = std::filesystem;

// The client's registration reaches every module it puts together: one class of each.
TEST(BootTest, TheClientRegistersEveryModule) {
    RegisterClientModule();
    RegisterClientModule();  // a second call changes nothing
    // A name that cannot be found here means that its module was left out of the client's
    // registration.
    const char* classes[] = {
        "Transform",    "Vector3",       "Tween",     "Button",       "TextAsset",
        "BehaviorTree", "Application",   "AppConfig", "FPSShow",      "EventDispatcher",
        "TimerManager", "NetworkSystem", "LuaSystem", "LuaBehaviour", "ResourceSystem",
        "MRVVersion",   "UIRootHelper",  "Boot",      "UpdateScene",  "GameStart",
    };
    for (const char* name : classes)
        EXPECT_NE(platform::TypeRegistry::Instance().Find(name), nullptr) << name << " is not registered";
}

// The script faces the shell promises: the log with its Format forms, grey mode writable, the network
// service's Recv, and the update scene's routines.
TEST(BootTest, ScriptsReachTheLoggerGreyModeRecvAndTheUpdateRoutines) {
    // Registering again is harmless, so this test does not depend on another one having run before
    // it.
    RegisterClientModule();
    testsupport::LogCapture log;
    platform::LuaEnv env;
    // Returns the first value of the script, or an empty Value when there is none; a failed script
    // is reported together with its code.
    auto run = [&env](const std::string& code) {
        auto r = env.DoString(code);
        EXPECT_TRUE(r.ok) << r.error.message << "\nin: " << code;
        return r.values.empty() ? platform::Value() : r.values[0];
    };
    // The format items follow .NET style: {1:F2} turns 1.5 into "1.50" and true is written "True".
    // Without arguments the text is not formatted at all, so "{0}" stays as it is. Debug takes a
    // plain number and logs it at the ordinary level.
    run(R"(CS.Logger.Info("from a script")
        CS.Logger.WarningFormat("{0} of {1:F2} {2}", "one", 1.5, true)
        CS.Logger.ErrorFormat("no arguments: {0}")
        CS.Logger.Debug(42))");
    EXPECT_TRUE(log.Has(platform::LogType::Log, "from a script"));
    EXPECT_TRUE(log.Has(platform::LogType::Warning, "one of 1.50 True"));
    EXPECT_TRUE(log.Has(platform::LogType::Error, "no arguments: {0}"));
    EXPECT_TRUE(log.Has(platform::LogType::Log, "42"));

    run("CS.AppConfig.G_GREY_MODE = true");
    EXPECT_TRUE(AppConfig::G_GREY_MODE);
    EXPECT_TRUE(run("return CS.AppConfig.G_GREY_MODE").AsBool());
    // The flag is static and outlives the test, so it is switched off again, which also checks
    // writing false from a script.
    run("CS.AppConfig.G_GREY_MODE = false");
    EXPECT_FALSE(AppConfig::G_GREY_MODE);

    // The methods are only looked up in the registry, not called, since no client is running in
    // this test.
    const auto* net = platform::TypeRegistry::Instance().Find("NetworkSystem");
    ASSERT_NE(net, nullptr);
    EXPECT_FALSE(net->FindMethods("Recv").empty());
    const auto* update = platform::TypeRegistry::Instance().Find("UpdateScene");
    ASSERT_NE(update, nullptr);
    for (const char* m : {"CheckUpdateSize", "DoUpdate", "DoClearCache"})
        EXPECT_FALSE(update->FindMethods(m).empty()) << m;
}

TEST(BootTest, CreatesServicesAndTheUIRootOnTheBootObject) {
    logtest::TempDir data("boot");
    ClientHost client(flowtest::VirtualOptions(flowtest::DemoSettings(data.path())));
    client.Start();
    Boot* boot = Boot::instance();
    ASSERT_NE(boot, nullptr);
    EXPECT_EQ(boot->sceneObject().name(), "__Boot__");
    EXPECT_TRUE(boot->sceneObject().isDontDestroyOnLoad());
    // The services sit as components on the boot object itself, so they share its lifetime and
    // survive scene changes with it.
    EXPECT_EQ(&LuaSystem::instance()->sceneObject(), &boot->sceneObject());
    EXPECT_EQ(platform::Time::targetFrameRate(), 60);
    EXPECT_EQ(shell_host::Screen::sleepTimeout(), shell_host::Screen::NeverSleep);
    EXPECT_TRUE(shell_host::Screen::autorotateToLandscapeLeft() &&
                shell_host::Screen::autorotateToLandscapeRight());
    EXPECT_FALSE(shell_host::Screen::autorotateToPortrait() ||
                 shell_host::Screen::autorotateToPortraitUpsideDown());
    UIRootHelper* root = boot->UIRoot.Get();
    // The checks below go through the root, so the test stops here when the template could not be
    // created.
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->sceneObject().isDontDestroyOnLoad());
    EXPECT_FALSE(root->dialog.Get()->activeSelf()) << "reset right after creation";

    // A second boot callback does nothing; a second MakeUIRoot keeps the root.
    boot->MakeUIRoot();
    // MakeUIRoot must be harmless to repeat: replacing the root would leave the old one behind, as
    // it is not destroyed with a scene.
    EXPECT_EQ(boot->UIRoot.Get(), root);
    EXPECT_EQ(platform::Object::FindObjectsOfType<Boot>().size(), 1u);
}

// The boot object hears of the quit first; what the objects after it log while they quit still reaches
// the log file, after the boot's own quit line.
class QuitLogger : public platform::Behaviour {
public:
    // Writes its line from the quit callback, which is the moment at which an early closing of the
    // log would lose it.
    void OnApplicationQuit() override { Logger::Info("quitting after the boot object"); }
};

TEST(BootTest, LinesLoggedWhileQuittingReachTheLogFile) {
    logtest::TempDir data("boot");
    // Declared outside the block because the file is read after the client is gone.
    fs::path file;
    {
        ClientHost client(flowtest::VirtualOptions(flowtest::DemoSettings(data.path())));
        client.Start();
        // The path has to be fetched while the log is open; after the shutdown CurrentFilePath is
        // empty.
        file = Logger::CurrentFilePath();
        // Created after the start, so this object comes behind the boot object when the quit is
        // passed on.
        platform::SceneObject::CreateObject("late")->AddComponent<QuitLogger>();
        client.world().Shutdown();
        EXPECT_TRUE(Logger::CurrentFilePath().empty()) << "closed once the shutdown is over";
    }
    const auto lines = flowtest::LogMessages(file, "INFO");
    const auto kill = std::find(lines.begin(), lines.end(), "=== !!! App Boot Kill !!! ===");
    const auto late = std::find(lines.begin(), lines.end(), "quitting after the boot object");
    // Both lines must exist before their order is compared, because a missing one would give the
    // end iterator and make the comparison meaningless.
    ASSERT_NE(kill, lines.end());
    ASSERT_NE(late, lines.end());
    EXPECT_LT(kill, late);
}

TEST(BootTest, CommandShowFPSAddsTheOverlayOnceAndFlipsIt) {
    logtest::TempDir data("boot");
    // A frame lasts 0.125 s, which a binary floating-point number holds exactly, so the frame
    // times add up without rounding and the count of 8 is stable.
    ClientHost client(flowtest::VirtualOptions(flowtest::DemoSettings(data.path()), 0.125));
    client.Start();
    Boot* boot = Boot::instance();
    // The first call adds the component with its display on; later calls find it and only flip the
    // display.
    boot->CommandShowFPS();
    FPSShow* fps = boot->GetComponent<FPSShow>();
    ASSERT_NE(fps, nullptr);
    EXPECT_TRUE(fps->display);
    EXPECT_EQ(fps->style.fontSize, 20);
    // Frames at 0.125 .. 1.0 s are counted; the one at 1.125 s closes the second without being counted.
    client.world().RunFrames(9);
    EXPECT_EQ(fps->FPS(), 8);
    EXPECT_EQ(fps->label, "FPS:8");
    EXPECT_EQ(fps->guiDepth, 50000);
    boot->CommandShowFPS();
    EXPECT_FALSE(fps->display);
    EXPECT_EQ(boot->GetComponents<FPSShow>().size(), 1u);
    // The label is brought up to date while frames run, so one more frame is needed before the
    // hidden overlay shows an empty text.
    client.world().RunFrames(1);
    EXPECT_EQ(fps->label, "");
}

TEST(BootTest, MissingUIRootTemplateEndsTheBootCallback) {
    logtest::TempDir data("boot");
    // An application folder without Resources/UIRoot.json.
    fs::create_directories(data.path() / "app");
    // The settings are the only file copied, so loading them works and the start fails at the
    // template and not earlier.
    fs::copy_file(flowtest::DemoAppDir() / "settings.json", data.path() / "app/settings.json");
    platform::SettingsSources sources;
    sources.appDataDir = data.path() / "app";
    sources.persistentDataDir = data.path() / "data";
    auto settings = std::make_shared<platform::Settings>(platform::Settings::Load(sources));
    std::vector<std::pair<platform::LogType, std::string>> lines;
    // The hook keeps warnings, errors and exceptions and leaves out ordinary lines. The message
    // arrives as a view, so it is copied into a string before it is stored.
    const auto hook = platform::Log::AddHook([&](std::string_view m, std::string_view, platform::LogType t) {
        if (t != platform::LogType::Log) lines.emplace_back(t, std::string(m));
    });
    {
        ClientOptions options = flowtest::VirtualOptions(settings);
        // Without a first scene no scene flow follows the failed boot, which keeps other messages
        // out of the lists compared below.
        options.firstScene.clear();
        ClientHost client(options);
        client.Start();
        ASSERT_NE(Boot::instance(), nullptr);
        // The boot object itself stays alive after the failure; only its root is empty, so code
        // that uses UIRoot has to check it.
        EXPECT_FALSE(Boot::instance()->UIRoot);
        EXPECT_TRUE(LuaSystem::HasInstance()) << "the services created before it remain";
        const fs::path file = Logger::CurrentFilePath();
        client.Shutdown();
        const auto info = flowtest::LogMessages(file, "INFO");
        // The closing line of the boot callback must be absent, which shows that the callback
        // ended at the missing root.
        EXPECT_EQ(std::count(info.begin(), info.end(), "=== !!! App Boot Initialize Complate!!! ==="), 0);
        const auto errors = flowtest::LogMessages(file, "ERROR");
        EXPECT_EQ(errors, std::vector<std::string>{"Boot:MakeUIRoot not found UIRoot.prefab"});
        EXPECT_EQ(flowtest::LogMessages(file, "EXCEPTION"),
                  std::vector<std::string>{"App Boot canot create UIRoot!"});
    }
    // The hook writes into a local vector by reference, so it has to be removed before that vector
    // goes away.
    platform::Log::RemoveHook(hook);
    // Guards the two index accesses below. More lines are allowed, but these two must come first,
    // the error before the exception it leads to.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::make_pair(platform::LogType::Error,
                                       std::string("Boot:MakeUIRoot not found UIRoot.prefab")));
    EXPECT_EQ(lines[1],
              std::make_pair(platform::LogType::Exception, std::string("App Boot canot create UIRoot!")));
}

// Fail-fast: a script error (anything reported with Lua's traceback) before the game's first scene ends the
// run with its code; after Done, or with the watch off, script errors are the game's to handle.
TEST(StartupWatchTest, ScriptErrorsBeforeTheFirstGameSceneEndTheRun) {
    platform::World world;
    world.SetClock(platform::ClockMode::Virtual);
    // The traceback part is what marks the message as a script error. The line before it is what
    // the reported reason keeps.
    const std::string scriptError =
        "LuaSystem::Update Exception main.lua:3: boom\nstack traceback:\n\tmain.lua:3";
    // Logged before Enable, so the watch must neither report it now nor remember it for later.
    platform::Log::Error(scriptError);
    world.Step();
    EXPECT_FALSE(StartupWatch::Reported()) << "off by default";

    StartupWatch::Enable();
    // The level alone is not enough: an error without a traceback leaves the run going even while
    // the watch is on.
    platform::Log::Error("a plain error without a traceback");
    world.Step();
    EXPECT_FALSE(StartupWatch::Reported());
    platform::Log::Error(scriptError);
    world.Step();
    auto failure = StartupWatch::Reported();
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->code, StartupWatch::kScriptErrorAtStartup);
    // The reason is a fixed beginning plus the message up to its first line break, so the
    // traceback does not appear in it.
    EXPECT_EQ(failure->reason, "a script error at start-up: LuaSystem::Update Exception main.lua:3: boom");
    // The watch does not end the process itself; it asks the world to quit and leaves the code to
    // be read from Reported.
    EXPECT_TRUE(world.quitRequested());

    // Turning the watch on again starts a fresh round: the failure reported above no longer shows
    // in the check below.
    StartupWatch::Enable();
    StartupWatch::Done();
    platform::Log::Error(scriptError);
    world.Step();
    EXPECT_FALSE(StartupWatch::Reported()) << "after the start-up";
    // The watch is static state, so it is switched off here to keep errors logged by later tests
    // from ending their worlds.
    StartupWatch::Disable();
}

}  // namespace
