/*
 * Runs each Lua test against a fresh world, temporary folders and its own settings. Script text
 * goes through Encrypt into text assets owned by the fixture, and a LuaReader receives these under
 * the keys built by ScriptKey; Create then hands such a reader to the LuaSystem singleton, and Run
 * executes chunks in its environment. SetUp has to make the settings current and fill the host
 * links before a test creates that system, and TearDown destroys the system before it takes them
 * away. Expected errors are read back from the log recorder.
 */
#pragma once
// A world, settings over temporary folders, encrypted scripts in a LuaReader and a log recorder: the ground
// every Lua host test stands on. Scripts are plain Lua text here and encrypted with the project's AES
// routine as the content build does.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "lua/aes_encryption.h"
#include "lua/lua_host_links.h"
#include "lua/lua_module.h"
#include "lua/lua_reader.h"
#include "lua/lua_static.h"
#include "lua/lua_system.h"
#include "platform/content/text_asset.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/settings/settings.h"
#include "shell/app_config.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace luahost {

namespace fs = std::filesystem;

// SetUp stores this same string in the settings as SECRET_KEY. Scripts encrypted with the default
// key can be read only as long as the two agree.
inline const std::string kSecret = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

using testsupport::TempDir;

// The result is raw bytes in a string and may contain zeros, so its length must come from size().
inline std::string Encrypt(const std::string& plain, const std::string& key = kSecret) {
    const std::vector<std::uint8_t> out = AESEncryption::Encrypt(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size()), key,
        4096);
    return std::string(out.begin(), out.end());
}

// For example, "a/b.lua" becomes the content path followed by "Lua/a/b.lua.bytes".
inline std::string ScriptKey(const std::string& name, const std::string& folder = "Lua/") {
    return std::string(AppConfig::G_CONTENT_RELATIVE_PATH) + folder + name + ".bytes";
}

inline void WriteFile(const fs::path& p, const std::string& data) {
    fs::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary);
    f.write(data.data(), static_cast<std::streamsize>(data.size()));
}

// A file that cannot be opened gives an empty string, not an error.
inline std::string ReadFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

class LuaHostTest : public ::testing::Test {
protected:
    // The comma expression calls RegisterLuaModule while the fixture is being constructed, so the
    // registration is done before any SetUp runs.
    bool registered = (RegisterLuaModule(), true);
    // Declared ahead of the world, settings and assets, so it is destroyed after them.
    TempDir tmp;
    platform::World world;
    std::shared_ptr<platform::Settings> settings = std::make_shared<platform::Settings>();
    // The reader is given bare pointers, so the assets must outlive it. Holding them by unique_ptr
    // keeps their addresses fixed when the vector grows.
    std::vector<std::unique_ptr<platform::TextAsset>> assets;
    testsupport::LogCapture log;

    void SetUp() override {
        world.SetClock(platform::ClockMode::Virtual);
        settings->SetAppDataDir(tmp / "app");
        settings->SetPersistentDataDir(tmp / "data");
        fs::create_directories(tmp / "app");
        fs::create_directories(tmp / "data");
        settings->Set("SECRET_KEY", kSecret);
        platform::Settings::SetCurrent(settings);
        // The links are static: whatever an earlier test connected is dropped before the fixed
        // answers go in.
        LuaHostLinks::Reset();
        LuaHostLinks::uiRoot = [] { return nullptr; };
        LuaHostLinks::appVersion = [] { return std::string("1.2.3"); };
        LuaHostLinks::serverVersion = [] { return std::string(); };
        platform::Log::SetConsoleLevel(static_cast<int>(platform::LogType::Exception) + 1);
    }

    void TearDown() override {
        // The check matters because instance() would create a system merely to destroy it, and a
        // test may have made none or already destroyed its own.
        if (LuaSystem::HasInstance()) LuaSystem::DestroySelf();
        LuaHostLinks::Reset();
        platform::Settings::SetCurrent(nullptr);
    }

    // A reader holding the scripts (name -> Lua text) under Lua/ (or the given folder), encrypted.
    std::unique_ptr<LuaReader> Reader(const std::map<std::string, std::string>& scripts,
                                      const std::string& folder = "Lua/") {
        auto reader = std::make_unique<LuaReader>();
        AddScripts(*reader, scripts, folder);
        return reader;
    }
    void AddScripts(LuaReader& reader, const std::map<std::string, std::string>& scripts,
                    const std::string& folder = "Lua/") {
        for (const auto& [name, text] : scripts) AddRaw(reader, ScriptKey(name, folder), Encrypt(text));
    }
    // Takes the bytes as they are and the key unchanged, which is how tests supply damaged or
    // differently encrypted scripts.
    void AddRaw(LuaReader& reader, const std::string& key, const std::string& bytes) {
        assets.push_back(std::make_unique<platform::TextAsset>(key, bytes));
        reader.AddScript(key, assets.back().get());
    }

    // The Lua system on an object of its own, with an environment from the scripts.
    LuaSystem* Create(const std::map<std::string, std::string>& scripts) {
        LuaSystem* system = LuaSystem::instance();
        system->Create(Reader(scripts));
        return system;
    }

    platform::Value Global(const std::string& path) { return LuaSystem::instance()->lua()->GetGlobal(path); }
    // A Lua error leaves as an exception and fails the test. Chunks that are meant to fail go
    // through DoString instead.
    platform::ValueList Run(const std::string& chunk) {
        return LuaSystem::instance()->lua()->DoStringOrThrow(chunk);
    }

    std::vector<std::string> Messages(platform::LogType type) { return log.Of(type); }
    bool Logged(platform::LogType type, const std::string& text) { return log.Has(type, text); }
    // The first message of the type that starts with `prefix`, or empty.
    std::string LoggedStartingWith(platform::LogType type, const std::string& prefix) {
        // rfind with position 0 can match only at the start of the message, so it works as a
        // prefix test.
        for (const auto& m : Messages(type))
            if (m.rfind(prefix, 0) == 0) return m;
        return {};
    }
    void ClearLogs() { log.Clear(); }
};

}  // namespace luahost
