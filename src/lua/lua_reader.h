#pragma once
// Every script of the content catalog in memory, served to `require` with one decryption per load.
//
// Scripts are the catalog entries labelled "lua" under AppConfig::G_CONTENT_RELATIVE_PATH + "Lua/" or
// + "LuaFramework/", named after the script with ".bytes" appended (preload.lua is
// Assets/Contents/Lua/preload.lua.bytes), each one encrypted with AESEncryption under AppConfig::SECRET_KEY.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/ref.h"
#include "platform/core/routine.h"

namespace platform {
class TextAsset;
}

class LuaReader {
public:
    LuaReader();
    ~LuaReader();  // Unload()
    LuaReader(const LuaReader&) = delete;
    LuaReader& operator=(const LuaReader&) = delete;

    // The smallest size of the shared read buffer.
    std::int32_t READ_BUFFER_LENGTH;

    // Fills the script map from the content catalog system: every location labelled "lua", loaded as text.
    // Run it to completion before LuaSystem::Create.
    platform::Routine LoadAsync();

    // The `require` loader: the shared buffer holding the decrypted script in its first `bytelen` bytes, or
    // null with `bytelen` 0 when the script is missing. `fpath` is left as given. A decryption failure
    // (wrong key, damaged or too short file) throws platform::crypto::CryptoError.
    const std::uint8_t* Read(std::string& fpath, int& bytelen);
    // Development-time variant over plain files: AppConfig::G_LUA_PROJECT_PATH() + "/" + name, then
    // <app data>/Framework/LuaFramework/ + name. Not wired into Read.
    const std::uint8_t* ReadEditor(std::string& fpath, int& bytelen);

    // Releases the scripts and drops the buffer.
    void Unload();
    void Dispose() { Unload(); }

    // The file name `require` maps a module name to: "ui.main" -> "ui/main.lua"; "preload.lua" unchanged.
    static std::string ScriptName(const std::string& module);
    // Whether the catalog key is known.
    bool HasScript(const std::string& key) const { return _scripts.count(key) != 0; }
    std::size_t scriptCount() const { return _scripts.size(); }
    std::size_t bufferSize() const { return _buffer.size(); }
    // Adds a script under its catalog key (tests and tools that have the encrypted bytes at hand).
    void AddScript(const std::string& key, platform::TextAsset* asset);

private:
    std::uint8_t* Buffer(std::size_t needed);

    std::vector<std::uint8_t> _buffer;
    std::map<std::string, platform::Ref<platform::TextAsset>, std::less<>> _scripts;
    // Assets held by the content system for this reader, released by Unload.
    std::vector<platform::Ref<platform::TextAsset>> m_Held;
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
};
