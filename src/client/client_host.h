#pragma once
// The client put together: settings, the shared HTTP facility and the content system (current and pumped by
// the frame loop), the world with the boot sequence as its start-up hook, and the application's scenes.
// The gameshell program and the flow tests both run the client through it.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_engine.h"
#include "platform/core/world.h"

namespace platform {
class Settings;
class HttpClient;
class ContentSystem;
struct DeviceScenario;
}  // namespace platform

struct ClientOptions {
    // Must name the application data folder and the persistent data folder.
    std::shared_ptr<const platform::Settings> settings;
    platform::ClockMode clock = platform::ClockMode::Virtual;
    // Seconds per frame under the virtual clock; 0 leaves the engine's default (1 / target frame rate).
    double virtualStep = 0.0;
    // Confirm every confirmation dialog one frame after it is shown.
    bool autoConfirm = false;
    std::string firstScene = "Splash";
    // How the simulated device and its SDKs answer; none: the file of the setting "sdk.scenario", else the
    // happy path.
    std::shared_ptr<const platform::DeviceScenario> scenario;
    // Where the mix goes: nowhere (default), a WAV file in step with the game clock, or the audio device.
    platform::AudioEngineOptions audio;
};

class ClientHost {
public:
    // Checks the settings (build settings and folders) and throws platform::SettingsError listing every
    // problem, and platform::DeviceScenarioError for a scenario file that cannot be used; installs the
    // settings as the current ones and the simulated device of the scenario.
    explicit ClientHost(ClientOptions options);
    // Ends the run (quit notifications, the log file closed) if Shutdown was not called.
    ~ClientHost();
    ClientHost(const ClientHost&) = delete;
    ClientHost& operator=(const ClientHost&) = delete;

    // The boot sequence, then the first scene.
    void Start();
    // Ends the run: quit notifications to every behaviour, then every object destroyed.
    void Shutdown();

    platform::World& world() { return *m_World; }
    // The shared HTTP facility (HttpClient::Shared), with the settings' time-outs, attached to the world.
    platform::HttpClient& http();
    platform::ContentSystem& content() { return *m_Content; }
    platform::AudioEngine& audio() { return *m_Audio; }
    const ClientOptions& options() const { return m_Options; }

    // Registers every scene file of <app data>/Scenes under its file name (without extension), then a
    // placeholder "Login" scene when the application has none. Returns the names registered.
    static std::vector<std::string> RegisterAppScenes(const std::filesystem::path& appDataDir);

private:
    ClientOptions m_Options;
    std::unique_ptr<platform::ContentSystem> m_Content;
    std::unique_ptr<platform::AudioEngine> m_Audio;
    std::unique_ptr<platform::World> m_World;
    std::vector<std::string> m_Scenes;
};
