/*
 * Brings the client up from one persistent component. The installed hook leads to Initialize,
 * whose AddComponent call triggers Awake; Awake applies the device settings, seeds the random
 * generator, opens the log, creates the services and finishes with the UI root. s_Instance links
 * these steps: Awake claims it and the destructor releases it, so a later Initialize can start
 * afresh.
 */
#include "client/boot.h"

#include <chrono>
#include <stdexcept>

#include "client/builtin_resources.h"
#include "client/host_device.h"
#include "client/lua_host_wiring.h"
#include "content/resource_system.h"
#include "events/event_dispatcher.h"
#include "events/timer_manager.h"
#include "lua/lua_system.h"
#include "net/network_system.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/reflect/type_builder.h"
#include "sdk/game_sdk.h"
#include "shell/fps_show.h"
#include "shell/logger.h"

Boot::~Boot() {
    // A duplicate whose Awake returned early was never registered, so its destruction must leave
    // the first instance's pointer in place.
    if (s_Instance == this) s_Instance = nullptr;
}

void Boot::Initialize() {
    // The old object has to go at once, not at some later point: were s_Instance still set when
    // AddComponent runs Awake below, Awake would return early and start nothing.
    if (Boot* old = platform::Object::FindObjectOfType<Boot>())
        platform::Object::DestroyImmediate(&old->sceneObject());
    platform::SceneObject* object = platform::SceneObject::CreateObject(kObjectName);
    object->AddComponent<Boot>();
}

void Boot::InstallStartupHook(platform::World& world) {
    world.AddStartupHook(&Boot::Initialize);
}

void Boot::Awake() {
    if (s_Instance) return;
    s_Instance = this;
    platform::Object::DontDestroyOnLoad(&sceneObject());

    platform::Time::SetTargetFrameRate(60);
    shell_host::Screen::SetSleepTimeout(shell_host::Screen::NeverSleep);
    shell_host::Screen::SetOrientation(shell_host::ScreenOrientation::AutoRotation);
    shell_host::Screen::SetAutorotate(false, false, true, true);

    // The low 32 bits of the local time in 100-nanosecond ticks.
    const auto now = std::chrono::system_clock::now();
    // Whole seconds are enough here, since this value only serves to look up the UTC offset; the
    // sub-second part of the seed comes from now.
    const auto t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    // Nanoseconds divided by 100 give ticks, and one second is 10,000,000 of them. An offset of
    // one hour (3600 s) thus adds 36,000,000,000 ticks.
    const auto ticks =
        std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count() / 100 +
        static_cast<long long>(local.tm_gmtoff) * 10'000'000LL;
    // The narrowing keeps the value modulo 2^32, so the seed range repeats about every 429
    // seconds.
    shell_host::Random::InitState(static_cast<std::uint32_t>(static_cast<unsigned long long>(ticks)));

    Logger::Open();

    // Each service's creation callback runs as it is added, so it may rely on those created before it.
    GameSDK::CreateInstance();
    EventDispatcher::CreateInstance();
    TimerManager::CreateInstance();
    ResourceSystem::CreateInstance();
    NetworkSystem::CreateInstance();
    ConnectLuaHostLinks();
    LuaSystem::CreateInstance();

    MakeUIRoot();
    Logger::Info("=== !!! App Boot Initialize Complate!!! ===");
}

void Boot::MakeUIRoot() {
    // Calling this again while the root is alive skips creation and only resets it.
    if (!UIRoot) {
        if (platform::SceneObject* templ = BuiltinResources::LoadTemplate("UIRoot")) {
            platform::SceneObject* root = platform::Object::Instantiate(*templ);
            if (root) {
                root->transform().SetLocalPosition(platform::Vector3(0.0f, 0.0f, 0.0f));
                root->transform().SetLocalScale(platform::Vector3(1.0f, 1.0f, 1.0f));
                root->transform().SetRotation(platform::Quaternion::identity());
                platform::Object::DontDestroyOnLoad(root);
                UIRoot = root->GetComponent<UIRootHelper>();
                Logger::Info("Boot Create UIRoot!");
            }
        } else {
            platform::Log::Error("Boot:MakeUIRoot not found UIRoot.prefab");
        }
    }
    // Tested apart from the creation above, so a missing template, a failed instantiation and a
    // root without a UIRootHelper all end in the throw.
    if (UIRootHelper* root = UIRoot.Get())
        root->ResetAll();
    else
        throw std::runtime_error("App Boot canot create UIRoot!");
}

// The shutdown hook captures nothing, so it does not depend on this component still existing when
// it runs.
void Boot::OnApplicationQuit() {
    Logger::Info("=== !!! App Boot Kill !!! ===");
    // The boot object is the first to hear of the quit; what the services and scripts log while they quit
    // after it still belongs in the file, so the file closes once the whole shutdown is over.
    if (platform::World* world = platform::World::CurrentOrNull())
        world->AddShutdownHook([] { Logger::Close(); });
    else
        Logger::Close();
}

void Boot::CommandShowFPS() {
    FPSShow* fps = GetComponent<FPSShow>();
    if (!fps) fps = sceneObject().AddComponent<FPSShow>();
    // The first call also flips, so its result is the opposite of the value a new FPSShow starts
    // with.
    fps->display = !fps->display;
}

void RegisterBootTypes() {
    platform::Register<Boot>("Boot")
        .Base<platform::Behaviour>()
        .NoFactory()
        .StaticProperty("instance", [] { return Boot::instance(); })
        .Field("UIRoot", &Boot::UIRoot)
        .NotSerialized()
        .Method("CommandShowFPS", &Boot::CommandShowFPS);
}
