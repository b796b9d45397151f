/*
 * Carries the start-up from the boot object to scene "Login" in one coroutine on the frame loop.
 * Awaited steps and end-of-frame waits keep the order: SDKs, resource system, scripts, Lua, audio,
 * scene. An exception from starting the scripts is reported to StartupWatch, and the routine still
 * goes on to the scene.
 */
#include "client/game_start.h"

#include <memory>

#include "audio/audio_system.h"
#include "client/boot.h"
#include "client/host_device.h"
#include "client/startup_watch.h"
#include "content/resource_system.h"
#include "lua/lua_reader.h"
#include "lua/lua_system.h"
#include "platform/content/content_system.h"
#include "platform/core/log.h"
#include "platform/core/scene_manager.h"
#include "platform/reflect/type_builder.h"
#include "sdk/game_sdk.h"
#include "sdk/tap_game_ads_sdk.h"
#include "sdk/tap_game_sdk.h"
#include "shell/logger.h"

// An empty Locate result means that the catalog has no such scene, and the fallback also serves
// when no content system is current. For example, without a "Login" in the catalog, the load goes
// to the scene ClientHost registered under that name, either a scene file or its placeholder.
platform::AsyncOperationBase LoadSceneFromContentOrApp(const std::string& name) {
    if (platform::ContentSystem* content = platform::ContentSystem::Current())
        if (!content->Locate(name, platform::ResourceType::Scene).empty())
            return content->LoadSceneAsync(name);
    return platform::SceneManager::LoadSceneAsync(name);
}

void GameStart::Start() {
    StartRoutine(Run());
}

platform::Routine GameStart::Run() {
    using platform::WaitForEndOfFrame;
    while (!Boot::instance()) co_await WaitForEndOfFrame{};

    // An SDK that already reports itself initialized is skipped, so running this scene again does
    // not initialize it twice.
    if (!GameSDK::instance()->IsSDKInit()) co_await GameSDK::instance()->Initialize();
    if (!TapGameSDK::instance()->IsSDKInit()) {
        Logger::InfoFormat("TapGameSDK.instance.Initialize{0}", TapGameSDK::instance()->IsSDKInit());
        co_await TapGameSDK::instance()->Initialize();
    }
    if (!TapGameAdsSDK::instance()->IsSDKInit()) {
        Logger::InfoFormat("TapGameAdsSDK.instance.Initialize{0}", TapGameAdsSDK::instance()->IsSDKInit());
        co_await TapGameAdsSDK::instance()->Initialize();
    }
    co_await WaitForEndOfFrame{};

    ResourceSystem::instance()->Initialize();
    Logger::Info("ResourceSystem Initailize Complate!");
    // Kept for the length of this routine, then handed to the Lua system.
    auto reader = std::make_unique<LuaReader>();
    // The load has to finish before the reader is handed over, because main.lua is required right
    // after that.
    co_await reader->LoadAsync();
    Logger::Info("Scripts Load Complate!");
    co_await WaitForEndOfFrame{};

    // A failure here is the Lua host's to report; the start goes on, as it does after any step.
    try {
        LuaSystem* lua = LuaSystem::instance();
        // Ownership moves to the Lua system; reader is empty from here on and must not be used
        // below.
        lua->Create(std::move(reader));
        // The throwing variant is needed so that a script error reaches the catch below.
        if (platform::LuaEnv* env = lua->lua()) env->DoStringOrThrow("require 'main.lua'", "chunk");
    } catch (const std::exception& e) {
        platform::Log::Exception(e.what(), "GameStart: LuaSystem.Create / require 'main.lua'");
        // The routine itself ends normally after a script failure, so the failure is recorded here
        // under its own code as well as logged.
        StartupWatch::Fail(StartupWatch::kScriptStartFailed,
                           std::string("the scripts did not start: ") + e.what());
    }
    co_await WaitForEndOfFrame{};

    AudioSystem::instance()->Initialize();
    Logger::Info("SystemDevice " + shell_host::SystemInfo::deviceModel() + ", " +
                 shell_host::SystemInfo::deviceName());
    Logger::InfoFormat("Screen.SafeArea {0}", shell_host::RectText(shell_host::Screen::safeArea()));
    Logger::InfoFormat("Screen.Size {0},{1}", shell_host::Screen::width(), shell_host::Screen::height());
    co_await platform::WaitForSeconds{0.1f};

    co_await LoadSceneFromContentOrApp("Login");
    // Comes after the awaited load, so a start that hangs in an earlier step does not report
    // itself done.
    StartupWatch::Done();
}

void RegisterGameStartTypes() {
    platform::Register<GameStart>("GameStart").Base<platform::Behaviour>();
}
