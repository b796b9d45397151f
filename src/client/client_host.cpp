#include "client/client_host.h"

#include <stdexcept>

#include <algorithm>
#include <functional>

#include "client/boot.h"
#include "client/client_module.h"
#include "client/game_main.h"
#include "client/host_device.h"
#include "net/network_system.h"
#include "platform/content/content_system.h"
#include "platform/core/scene_manager.h"
#include "platform/core/scene_object.h"
#include "platform/device/host_activity.h"
#include "platform/http/http_client.h"
#include "platform/http/http_settings.h"
#include "platform/scene_io/scene_file.h"
#include "platform/sdk/device_scenario.h"
#include "platform/sdk/maker_sdk.h"
#include "platform/sdk/simulated_device.h"
#include "platform/settings/settings.h"
#include "platform/ui/canvas_screen.h"
#include "sdk/native_connect.h"
#include "shell/app_config.h"
#include "shell/logger.h"
#include "ui/confirmation_dialogs.h"
#include "ui/ui_root_helper.h"

namespace fs = std::filesystem;

namespace {

// Folders are checked together with the build settings, so one error lists everything that is wrong.
void CheckSettings(const platform::Settings& settings) {
    std::string problems;
    auto add = [&problems](const std::string& p) { problems += (problems.empty() ? "" : "; ") + p; };
    try {
        AppConfig::Check();
    } catch (const platform::SettingsError& e) {
        std::string what = e.what();
        const std::string prefix = "settings: ";
        add(what.rfind(prefix, 0) == 0 ? what.substr(prefix.size()) : what);
    }
    std::error_code ec;
    if (!settings.HasAppDataDir())
        add("no application data folder (--app-dir or " + std::string(platform::Settings::kAppDataDirKey) +
            ")");
    else if (!fs::is_directory(settings.AppDataDir(), ec))
        add("application data folder " + settings.AppDataDir().string() + " does not exist");
    if (!settings.HasPersistentDataDir())
        add("no persistent data folder (--data-dir or " +
            std::string(platform::Settings::kPersistentDataDirKey) + ")");
    // Every module's settings, read as the module will read them, so a malformed value stops the start
    // here (exit code 3) instead of being logged later and run without.
    const std::function<void()> readers[] = {
        [&] { platform::ReadHttpSettings(settings); },
        [&] { NetworkSettings::FromSettings(settings); },
        [&] { platform::HostActivity::FromSettings(settings); },
        [&] { shell_host::Screen::Configure(settings); },
    };
    for (const auto& read : readers) {
        try {
            read();
        } catch (const platform::SettingsError& e) {
            add(e.what());
        }
    }
    if (!problems.empty()) throw platform::SettingsError("settings: " + problems);
}

// The maker SDK's privacy dialog, when the scenario leaves the answer to the player: the UI root's dialog,
// confirm agrees and cancel refuses.
void AskPrivacy(std::function<void(bool)> answer) {
    Boot* boot = Boot::instance();
    UIRootHelper* root = boot ? boot->UIRoot.Get() : nullptr;
    if (!root) {
        Logger::Warning("ClientHost: no UI root for the privacy dialog; refused");
        answer(false);
        return;
    }
    root->ShowDialog("请阅读并同意《用户协议》和《隐私政策》后开始游戏", true,
                     UIRootHelper::DialogActionDelegate::From(std::move(answer)));
}

}  // namespace

ClientHost::ClientHost(ClientOptions options) : m_Options(std::move(options)) {
    RegisterClientModule();
    if (!m_Options.settings) throw platform::SettingsError("settings: none given");
    platform::Settings::SetCurrent(m_Options.settings);
    const platform::Settings& settings = *m_Options.settings;
    CheckSettings(settings);
    std::error_code ec;
    fs::create_directories(settings.PersistentDataDir(), ec);
    if (ec)
        throw platform::SettingsError("settings: cannot create the persistent data folder " +
                                      settings.PersistentDataDir().string() + ": " + ec.message());
    shell_host::Screen::Configure(settings);
    // Before the first frame, so a scenario that cannot be used stops the run before anything ran.
    auto scenario = m_Options.scenario ? m_Options.scenario
                                       : std::make_shared<const platform::DeviceScenario>(
                                             platform::DeviceScenario::FromSettings(settings));
    platform::SimulatedDevice::Install(scenario, settings);
    platform::MakerSdk::SetPrivacyPrompt(&AskPrivacy);
    NativeConnect::Reset();
    platform::CanvasScreen::SetSize(shell_host::Screen::width(), shell_host::Screen::height());

    platform::HttpClient& httpClient = platform::HttpClient::Shared();
    httpClient.SetSettings(platform::ReadHttpSettings(settings));
    platform::ContentSystemOptions contentOptions;
    contentOptions.appDataPath = settings.AppDataDir();
    contentOptions.persistentDataPath = settings.PersistentDataDir();
    m_Content = std::make_unique<platform::ContentSystem>(httpClient, contentOptions);

    auto audio = platform::AudioEngine::Create(m_Options.audio);
    if (!audio) throw std::runtime_error(audio.message());
    m_Audio = std::move(*audio);
    platform::AudioEngine::SetCurrent(m_Audio.get());

    m_World = std::make_unique<platform::World>();
    m_Audio->AttachTo(*m_World);
    m_World->SetClock(m_Options.clock);
    if (m_Options.virtualStep > 0.0) m_World->SetVirtualStep(m_Options.virtualStep);
    platform::ContentSystem::SetCurrent(m_Content.get());
    // HTTP completions first, then the content operations waiting on them.
    httpClient.AttachTo(*m_World);
    m_World->AddFrameHook(platform::FramePhase::Pumps, [this] { m_Content->Pump(); });
    ConfirmationDialogs::SetAutoConfirm(m_Options.autoConfirm);
    AppConfig::G_GREY_MODE = false;
    m_Scenes = RegisterAppScenes(settings.AppDataDir());
    Boot::InstallStartupHook(*m_World);
}

ClientHost::~ClientHost() {
    Shutdown();
    m_World.reset();
    platform::SimulatedDevice::Reset();
    NativeConnect::Reset();
    // After the world: its sources and mixers went with it; the output gets the last frame.
    if (platform::AudioEngine::Current() == m_Audio.get()) platform::AudioEngine::SetCurrent(nullptr);
    m_Audio.reset();
    ConfirmationDialogs::SetAutoConfirm(false);
    ConfirmationDialogs::Clear();
    if (platform::ContentSystem::Current() == m_Content.get()) platform::ContentSystem::SetCurrent(nullptr);
    m_Content.reset();
    Logger::Close();  // in case the run ended before the boot object could close it
}

platform::HttpClient& ClientHost::http() {
    return platform::HttpClient::Shared();
}

void ClientHost::Start() {
    m_World->Start(m_Options.firstScene);
}

void ClientHost::Shutdown() {
    if (m_World && !m_World->isShutDown()) m_World->Shutdown();
}

std::vector<std::string> ClientHost::RegisterAppScenes(const fs::path& appDataDir) {
    std::vector<std::string> names;
    std::error_code ec;
    std::vector<fs::path> files;
    for (fs::directory_iterator it(appDataDir / "Scenes", ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && it->path().extension() == ".json") files.push_back(it->path());
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        const std::string name = file.stem().string();
        platform::SceneFile::RegisterSceneSource(name, file);
        names.push_back(name);
    }
    // "Login" comes with the downloadable content; until the application has one, an empty stand-in scene
    // lets the start-up flow end where the scripts take over.
    if (std::find(names.begin(), names.end(), "Login") == names.end()) {
        platform::SceneManager::RegisterSceneSource("Login", [](platform::Scene&) {
            platform::SceneObject::CreateObject("Login")->AddComponent<GameMain>();
            return true;
        });
        names.push_back("Login");
    }
    return names;
}
