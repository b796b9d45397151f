/*
 * Tears the running game down in steps, with an end-of-frame wait between them, and then loads
 * scene "Update". Start launches the routine only when IsReturnStart is set; otherwise the
 * component does nothing.
 */
#include "client/game_loading.h"

#include "client/boot.h"
#include "content/resource_system.h"
#include "lua/lua_system.h"
#include "net/network_system.h"
#include "platform/core/scene_manager.h"
#include "platform/core/time.h"
#include "platform/reflect/type_builder.h"
#include "platform/tween/tween_manager.h"

void GameLoading::Start() {
    if (!IsReturnStart) return;
    // The time scale is global, so a paused or slowed game would otherwise pass its scale on to
    // the restarted one.
    platform::Time::SetTimeScale(1.0f);
    StartRoutine(Run());
}

platform::Routine GameLoading::Run() {
    using platform::WaitForEndOfFrame;
    if (Boot* boot = Boot::instance())
        if (UIRootHelper* root = boot->UIRoot.Get()) root->ResetAll();
    co_await WaitForEndOfFrame{};
    platform::TweenManager::Instance().KillAll(false);
    co_await WaitForEndOfFrame{};
    // The scripts close before the connection and the resource caches they may still be using.
    LuaSystem::instance()->Close();
    co_await WaitForEndOfFrame{};
    NetworkSystem::instance()->Close();
    co_await WaitForEndOfFrame{};
    ResourceSystem::instance()->CleanAll();
    co_await WaitForEndOfFrame{};
    co_await platform::SceneManager::LoadSceneAsync("Update");
}

void RegisterGameLoadingTypes() {
    platform::Register<GameLoading>("GameLoading")
        .Base<platform::Behaviour>()
        .StaticField("IsReturnStart", &GameLoading::IsReturnStart);
}
