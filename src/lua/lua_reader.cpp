/*
 * Keeps encrypted script assets in a map by catalog key and decrypts one on request into a buffer
 * shared by the reads. LoadAsync or AddScript must fill the map before Read can find a script;
 * ReadEditor bypasses the map and takes plain files from disk. Both readers map the module name
 * through ScriptName and return a pointer into the same buffer, so a result has to be used before
 * the next read or Unload.
 */
#include "lua/lua_reader.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "lua/aes_encryption.h"
#include "platform/content/content_system.h"
#include "platform/content/text_asset.h"
#include "platform/settings/settings.h"
#include "shell/app_config.h"
#include "shell/logger.h"

namespace {

// `from` must not be empty, since an empty string matches at every position. The search resumes
// behind the inserted text, so a replacement is not scanned again.
void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

// Rooted as the path rules of the platforms scripts come from see it: "/x", "\x" or "C:...".
bool IsRooted(const std::string& name) {
    if (name.empty()) return false;
    if (name[0] == '/' || name[0] == '\\') return true;
    return name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]));
}

}  // namespace

// Sets just the minimum size; the buffer itself is allocated by the first read that gets as far as
// needing it.
LuaReader::LuaReader() : READ_BUFFER_LENGTH(5200000) {}

// The flag is cleared first: load callbacks that finish later hold a copy of it and then release
// their asset instead of touching the destroyed reader.
LuaReader::~LuaReader() {
    *m_Alive = false;
    Unload();
}

std::string LuaReader::ScriptName(const std::string& module) {
    // The extension is what follows the last dot, as long as no separator comes after it.
    const std::size_t dot = module.find_last_of('.');
    const std::size_t sep = module.find_last_of("/\\");
    const bool isLua = dot != std::string::npos && (sep == std::string::npos || dot > sep) &&
                       module.compare(dot, std::string::npos, ".lua") == 0;
    // Dots become slashes throughout, which also breaks a real extension: "a.b.lua" turns into
    // "a/b/lua", and the replacement below restores "a/b.lua". A name such as "a.lua/b" has no
    // extension by the test above and becomes "a/lua/b.lua".
    std::string name = module;
    std::replace(name.begin(), name.end(), '.', '/');
    if (isLua)
        ReplaceAll(name, "/lua", ".lua");
    else
        name += ".lua";
    return name;
}

// Grows the buffer when it is too small and does not shrink it. Growing replaces the storage
// without copying, so pointers from earlier reads become invalid. A negative READ_BUFFER_LENGTH
// counts as 0.
std::uint8_t* LuaReader::Buffer(std::size_t needed) {
    needed = std::max<std::size_t>(needed, static_cast<std::size_t>(std::max(READ_BUFFER_LENGTH, 0)));
    if (_buffer.size() < needed) _buffer = std::vector<std::uint8_t>(needed);
    return _buffer.data();
}

const std::uint8_t* LuaReader::Read(std::string& fpath, int& bytelen) {
    bytelen = 0;
    if (fpath.empty()) {
        Logger::Error("[LuaReader]Read lua file name cannot empty");
        return nullptr;
    }
    const std::string name = ScriptName(fpath);
    std::string key;
    // A rooted name is itself the key, without prefix or ".bytes". Otherwise "ui.main" is looked
    // up as "Lua/ui/main.lua.bytes" under the content root, then under "LuaFramework/", so a
    // script in "Lua/" hides its namesake there.
    if (IsRooted(name)) {
        key = name;
    } else {
        const std::string root(AppConfig::G_CONTENT_RELATIVE_PATH);
        key = root + "Lua/" + name + ".bytes";
        if (!_scripts.count(key)) key = root + "LuaFramework/" + name + ".bytes";
    }
    auto it = _scripts.find(key);
    // A known key whose reference yields null is reported like a missing script.
    platform::TextAsset* asset = it == _scripts.end() ? nullptr : it->second.Get();
    if (!asset) {
        Logger::ErrorFormat("[LuaReader]ReadAddressable lua file = {0} Not Find.", name);
        return nullptr;
    }
    const auto bytes = asset->bytes();
    std::uint8_t* buffer = Buffer(bytes.size());
    // If this throws, bytelen is still 0, because it is set after the copy.
    const std::vector<std::uint8_t> plain = AESEncryption::Decrypt(
        bytes, AppConfig::SECRET_KEY(), static_cast<int>(std::max<std::size_t>(bytes.size(), 1)));
    // The plain text is shorter than its ciphertext, so it always fits.
    std::memcpy(buffer, plain.data(), plain.size());
    bytelen = static_cast<int>(plain.size());
    return buffer;
}

const std::uint8_t* LuaReader::ReadEditor(std::string& fpath, int& bytelen) {
    bytelen = 0;
    if (fpath.empty()) {
        Logger::Error("[LuaReader]Read lua file name cannot empty");
        return nullptr;
    }
    const std::string name = ScriptName(fpath);
    std::vector<std::filesystem::path> candidates;
    try {
        candidates.push_back(std::filesystem::path(AppConfig::G_LUA_PROJECT_PATH() + "/" + name));
    } catch (const std::exception&) {
        // No application data folder: only the second place can be tried, and it needs one too.
    }
    if (auto settings = platform::Settings::Current(); settings && settings->HasAppDataDir())
        candidates.push_back(settings->AppDataDir() / "Framework" / "LuaFramework" / name);
    for (const auto& file : candidates) {
        std::error_code ec;
        // The error_code overload makes a path that cannot be examined count as absent instead of
        // throwing, and the next candidate is tried.
        if (!std::filesystem::is_regular_file(file, ec)) continue;
        std::ifstream in(file, std::ios::binary);
        const std::vector<char> text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::uint8_t* buffer = Buffer(text.size());
        std::memcpy(buffer, text.data(), text.size());
        bytelen = static_cast<int>(text.size());
        return buffer;
    }
    Logger::ErrorFormat("[LuaReader]ReadEditor lua file = {0} Not Find.", name);
    return nullptr;
}

// The first script under a key wins. The asset is not entered in m_Held, so Unload drops the
// reference without releasing it to the content system.
void LuaReader::AddScript(const std::string& key, platform::TextAsset* asset) {
    if (!asset || _scripts.count(key)) return;
    _scripts.emplace(key, platform::Ref<platform::TextAsset>(asset));
}

// Can be called repeatedly, as m_Held is emptied after its assets are released. Without a running
// content system the references are simply dropped.
void LuaReader::Unload() {
    _scripts.clear();
    if (platform::ContentSystem* content = platform::ContentSystem::Current()) {
        for (auto& held : m_Held)
            if (platform::TextAsset* asset = held.Get()) content->Release(asset);
    }
    m_Held.clear();
    // Assigning a new vector gives the memory back, where clear() would keep the capacity.
    _buffer = std::vector<std::uint8_t>();
}

platform::Routine LuaReader::LoadAsync() {
    _scripts.clear();
    platform::ContentSystem* content = platform::ContentSystem::Current();
    if (!content) {
        Logger::Error("[LuaReader]LoadAsync: the content catalog system is not running");
        Logger::InfoFormat("LuaReader:Load scripts:{0}/{1}", 0, 0);
        co_return;
    }
    const auto locations = content->LocationsByLabel("lua", platform::ResourceType::TextAsset);
    std::vector<platform::AsyncOperation<platform::TextAsset*>> loads;
    loads.reserve(locations.size());
    // The callbacks share this flag, so they can test it even after the reader is destroyed.
    const std::shared_ptr<bool> alive = m_Alive;
    for (const auto& location : locations) {
        const std::string key = location->PrimaryKey;
        auto op = content->LoadAssetAsync<platform::TextAsset>(key);
        op.Completed([this, alive, key](const platform::AsyncOperation<platform::TextAsset*>& done) {
            platform::TextAsset* asset = done.Result();
            if (!asset) return;
            platform::ContentSystem* cs = platform::ContentSystem::Current();
            // The flag is tested before _scripts because the map belongs to the reader and may no
            // longer exist.
            if (!*alive || _scripts.count(key)) {
                // A second location under a key already loaded, or a reader that has gone: let go of it.
                if (cs) cs->Release(asset);
                return;
            }
            _scripts.emplace(key, platform::Ref<platform::TextAsset>(asset));
            m_Held.emplace_back(asset);
        });
        loads.push_back(std::move(op));
    }
    // The loads were all started above, so they can overlap; this just waits for them. Failed and
    // duplicate entries are missing from the first number: 10 locations with one failure and one
    // duplicate log 8/10.
    for (auto& op : loads) co_await op;
    Logger::InfoFormat("LuaReader:Load scripts:{0}/{1}", _scripts.size(), locations.size());
}
