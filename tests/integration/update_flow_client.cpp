// A client process for the restart tests: the client from scene "Update" on an application folder, with
// every dialog confirmed, until scene "Start" (exit 0, and the file "<data>/reached_start") or 120 s.
//   update_flow_client APP_DIR DATA_DIR CDN_BASE_URL SETTINGS_FILE
#include <chrono>
#include <fstream>
#include <iostream>
#include <thread>

#include "client/client_host.h"
#include "platform/core/log.h"
#include "platform/core/scene_manager.h"
#include "platform/core/scene_object.h"
#include "platform/settings/settings.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: update_flow_client APP_DIR DATA_DIR CDN_BASE_URL SETTINGS_FILE\n";
        return 2;
    }
    const std::filesystem::path data = argv[2];
    platform::Log::SetConsoleLevel(2);
    auto settings = std::make_shared<platform::Settings>(platform::Settings::FromFile(argv[4]));
    settings->SetAppDataDir(argv[1]);
    settings->SetPersistentDataDir(data);
    settings->ApplyOverride(std::string("CDN_BASE_URL=") + argv[3]);
    ClientOptions options;
    options.settings = settings;
    options.clock = platform::ClockMode::Virtual;
    options.virtualStep = 0.05;
    options.autoConfirm = true;
    options.firstScene = "Update";
    ClientHost client(std::move(options));
    bool reached = false;
    platform::SceneManager::RegisterSceneSource("Start", [&reached](platform::Scene&) {
        platform::SceneObject::CreateObject("StartMarker");
        reached = true;
        return true;
    });
    client.Start();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!reached && std::chrono::steady_clock::now() < deadline) {
        client.world().Step();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    client.Shutdown();
    if (!reached) return 3;
    std::ofstream(data / "reached_start") << "yes";
    return 0;
}
