#pragma once
// Runs the client on the demo application data under the virtual clock, and reads back its log file with
// the independent reader of log_test_support.h.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "client/client_host.h"
#include "tests/shell/log_test_support.h"
#include "platform/core/scene_manager.h"
#include "platform/core/time.h"
#include "platform/settings/settings.h"
#include "shell/logger.h"

namespace flowtest {

namespace fs = std::filesystem;

inline fs::path DemoAppDir() {
    const char* root = std::getenv("GS_SOURCE_DIR");
    return fs::path(root ? root : ".") / "demo/app";
}

// Settings of an application data folder (the demo's by default) with the persistent data folder in
// `dataDir`.
inline std::shared_ptr<platform::Settings> DemoSettings(const fs::path& dataDir,
                                                        const fs::path& appDir = {}) {
    platform::SettingsSources sources;
    sources.appDataDir = appDir.empty() ? DemoAppDir() : appDir;
    sources.persistentDataDir = dataDir;
    // The installed package is 1.0.0 and no CDN answers (a closed loopback port): the update scene goes
    // straight on to scene "Start" with the content the application has.
    sources.overrides = {"app.package_name=com.gameshell.demo", "app.version_name=1.0", "app.version_code=0",
                         "CDN_BASE_URL=http://127.0.0.1:1"};
    return std::make_shared<platform::Settings>(platform::Settings::Load(sources));
}

inline void WriteFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// A copy of the demo application data with built-in content holding the two scripts the Lua host needs
// (preload.lua and main.lua), built by gameshell-pack as a release would be. Returns the folder.
inline fs::path AppWithScripts(const fs::path& work) {
    const fs::path app = work / "app";
    fs::create_directories(app);
    for (const char* part : {"settings.json", "Scenes", "Resources"})
        fs::copy(DemoAppDir() / part, app / part, fs::copy_options::recursive);
    const fs::path src = work / "content";
    WriteFile(src / "content.json",
              R"({"version": "1.0.0", "groups": [{"name": "lua", "include": ["Lua/**"], "builtin": true}]})");
    WriteFile(src / "Lua/preload.lua", "PRELOADED = true\n");
    WriteFile(src / "Lua/main.lua", "MAIN_RUNS = (MAIN_RUNS or 0) + 1\nfunction ApplicationQuit() end\n");
    const char* bin = std::getenv("GS_BINARY_DIR");
    const std::string command = std::string(bin ? bin : ".") + "/apps/gameshell-pack/gameshell-pack build " +
                                src.string() + " --out " + (work / "cdn").string() + " --builtin " +
                                app.string() + " --app-dir " + app.string() + " --quiet > /dev/null";
    if (std::system(command.c_str()) != 0) return {};
    return app;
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
