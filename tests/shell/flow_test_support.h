#pragma once
// Runs the client on the demo application data under the virtual clock, and reads back its log file with
// the independent reader of log_test_support.h.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "log_test_support.h"
#include "platform/core/scene_manager.h"
#include "platform/core/time.h"
#include "platform/settings/settings.h"
#include "shell/boot/client_host.h"
#include "shell/logger.h"

namespace flowtest {

namespace fs = std::filesystem;

inline fs::path DemoAppDir() {
    const char* root = std::getenv("GS_SOURCE_DIR");
    return fs::path(root ? root : ".") / "demo/app";
}

// The demo's settings with the persistent data folder in `dataDir`.
inline std::shared_ptr<platform::Settings> DemoSettings(const fs::path& dataDir) {
    platform::SettingsSources sources;
    sources.appDataDir = DemoAppDir();
    sources.persistentDataDir = dataDir;
    return std::make_shared<platform::Settings>(platform::Settings::Load(sources));
}

inline ClientOptions VirtualOptions(std::shared_ptr<platform::Settings> settings, double step = 0.05) {
    ClientOptions o;
    o.settings = std::move(settings);
    o.clock = platform::ClockMode::Virtual;
    o.virtualStep = step;
    return o;
}

// Names of the scenes as they finish loading.
struct SceneTrace {
    std::vector<std::string> names;
    std::vector<double> times;
    SceneTrace() {
        platform::SceneManager::AddSceneLoaded([this](platform::Scene& s, platform::LoadSceneMode) {
            names.push_back(s.name());
            times.push_back(platform::Time::timeAsDouble());
        });
    }
};

// The messages of the log file's lines of one level ("INFO", "WARNING", ...), in order.
inline std::vector<std::string> LogMessages(const fs::path& file, const std::string& level) {
    const std::string text = logtest::ReadAllText(file, DemoSettings("/")->GetString("SECRET_KEY"));
    std::vector<std::string> out;
    const std::string tag = "][" + level + "]";
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = text.find("\t\n", pos);
        if (end == std::string::npos) break;
        const std::string line = text.substr(pos, end - pos);
        if (const auto at = line.find(tag); line.size() > 14 && line[0] == '[' && at == 13)
            out.push_back(line.substr(at + tag.size()));
        pos = end + 2;
    }
    return out;
}

inline fs::path OnlyLogFile(const fs::path& dataDir) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dataDir / "Logs")) files.push_back(e.path());
    return files.size() == 1 ? files[0] : fs::path();
}

}  // namespace flowtest
