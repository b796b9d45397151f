#include "lua/lua_static.h"

#include <dlfcn.h>

#include <cctype>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "lua/lua_system.h"
#include "net/net_message_type.h"
#include "net/network_system.h"
#include "platform/core/module_path.h"
#include "platform/core/private_file.h"
#include "platform/core/string_util.h"
#include "platform/settings/settings.h"
#include "shell/logger.h"
#include "xluaplus/xluaplus.h"

// Where the reference plug-in lies relative to this library in the build tree; installed, it lies beside it.
#ifndef GS_XLUAPLUS_BUILD_DIR
#define GS_XLUAPLUS_BUILD_DIR "."
#endif

static_assert(std::is_same_v<LuaStatic::LUAPLUS_HANDLE_SENDER, ::LUAPLUS_HANDLE_SENDER>);
static_assert(std::is_same_v<LuaStatic::LUAPLUS_HANDLE_SAVER, ::LUAPLUS_HANDLE_SAVER>);

std::map<std::string, std::string, std::less<>> LuaStatic::GS_SAVEDATA_HASH;

namespace {

struct Plugin {
    std::filesystem::path path;
    void* handle = nullptr;
    luaplus_open_fn open = nullptr;
    luaplus_sethandle_sender_fn setSender = nullptr;
    luaplus_sethandle_saver_fn setSaver = nullptr;
    luaplus_loaddata_fn loadData = nullptr;
    luaplus_recvnetdata_fn recvNetData = nullptr;
    luaplus_close_fn close = nullptr;
};

// The default plug-in is found relative to the library holding this code, so an installed (or moved)
// client loads its own copy and never one in a build tree.
std::filesystem::path DefaultPluginPath() {
    static const int anchor = 0;
    return platform::FirstExisting(
        platform::ModuleDirectory(&anchor),
        {"libxluaplus.so", std::filesystem::path(GS_XLUAPLUS_BUILD_DIR) / "libxluaplus.so"});
}

std::filesystem::path ConfiguredPath() {
    auto settings = platform::Settings::Current();
    std::filesystem::path path = DefaultPluginPath();
    if (settings) {
        const std::string configured = settings->GetString(LuaStatic::kPluginPathSetting);
        if (!configured.empty()) {
            path = configured;
            if (path.is_relative() && settings->HasAppDataDir()) path = settings->AppDataDir() / path;
        }
    }
    return path;
}

template <class F>
F Resolve(void* handle, const std::filesystem::path& path, const char* name) {
    void* symbol = dlsym(handle, name);
    if (!symbol)
        throw std::runtime_error(std::string("[LuaStatic]") + LuaStatic::LUADLL + ": entry point '" + name +
                                 "' not found in " + path.string());
    return reinterpret_cast<F>(symbol);
}

// Loaded once; a failed load is tried again at the next use (the setting may have been corrected).
const Plugin& Loaded() {
    static Plugin plugin;
    if (plugin.handle) return plugin;
    Plugin p;
    p.path = ConfiguredPath();
    p.handle = dlopen(p.path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!p.handle) {
        const char* why = dlerror();
        throw std::runtime_error(std::string("[LuaStatic]cannot load ") + LuaStatic::LUADLL + " from " +
                                 p.path.string() + ": " + (why ? why : "unknown error"));
    }
    try {
        p.open = Resolve<luaplus_open_fn>(p.handle, p.path, "luaplus_open");
        p.setSender = Resolve<luaplus_sethandle_sender_fn>(p.handle, p.path, "luaplus_sethandle_sender");
        p.setSaver = Resolve<luaplus_sethandle_saver_fn>(p.handle, p.path, "luaplus_sethandle_saver");
        p.loadData = Resolve<luaplus_loaddata_fn>(p.handle, p.path, "luaplus_loaddata");
        p.recvNetData = Resolve<luaplus_recvnetdata_fn>(p.handle, p.path, "luaplus_recvnetdata");
        p.close = Resolve<luaplus_close_fn>(p.handle, p.path, "luaplus_close");
    } catch (...) {
        dlclose(p.handle);
        throw;
    }
    plugin = p;
    return plugin;
}

using platform::IsBlank;

}  // namespace

void LuaStatic::luaplus_open(lua_State* L) {
    Loaded().open(L);
}
void LuaStatic::luaplus_sethandle_sender(lua_State* L, LUAPLUS_HANDLE_SENDER sender) {
    Loaded().setSender(L, sender);
}
void LuaStatic::luaplus_sethandle_saver(lua_State* L, LUAPLUS_HANDLE_SAVER saver) {
    Loaded().setSaver(L, saver);
}
void LuaStatic::luaplus_loaddata(lua_State* L, const std::uint8_t* data, std::uint32_t len) {
    Loaded().loadData(L, data, len);
}
void LuaStatic::luaplus_recvnetdata(lua_State* L, const std::uint8_t* data, std::uint32_t len) {
    Loaded().recvNetData(L, data, len);
}
void LuaStatic::luaplus_close() {
    Loaded().close();
}

std::filesystem::path LuaStatic::PluginPath() {
    return ConfiguredPath();
}

bool LuaStatic::IsValidSaveKey(std::string_view key) {
    // Blank by any white space, U+3000 and the like included: such a key names no save a player could mean.
    if (key.empty() || platform::IsBlankUnicode(key)) return false;
    if (key.find('\0') != std::string_view::npos) return false;
    if (key.find('/') != std::string_view::npos || key.find('\\') != std::string_view::npos) return false;
    if (key.find("..") != std::string_view::npos) return false;
    // A drive form ("C:") is rooted elsewhere; the separators above already refuse "/x" and "\x".
    if (key.size() >= 2 && key[1] == ':' && std::isalpha(static_cast<unsigned char>(key[0]))) return false;
    return !std::filesystem::path(std::string(key)).is_absolute();
}

std::filesystem::path LuaStatic::SaveFilePath(std::string_view key) {
    auto settings = platform::Settings::Current();
    if (!settings) throw std::runtime_error("no settings: the persistent data folder is unknown");
    return settings->PersistentDataDir() / (std::string(key) + ".DAT");
}

// ---- Lua C functions ---------------------------------------------------------------------------------

namespace {

// The level argument: a value that is not a number counts as 0; a number that is not integral or does
// not fit an int (2.7, NaN, 1e300) reads as the debug level instead of being converted out of range.
int LogLevelOf(lua_State* L, int index) {
    constexpr int kDebugLevel = -1;
    if (lua_type(L, index) != LUA_TNUMBER) return 0;
    if (lua_isinteger(L, index)) {
        const lua_Integer i = lua_tointeger(L, index);
        return i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max()
                   ? static_cast<int>(i)
                   : kDebugLevel;
    }
    const lua_Number d = lua_tonumber(L, index);
    if (!std::isfinite(d) || d != std::floor(d) || d < std::numeric_limits<int>::min() ||
        d > std::numeric_limits<int>::max())
        return kDebugLevel;
    return static_cast<int>(d);
}

int LogPrintBody(lua_State* L) {
    const int top = lua_gettop(L);
    const int level = LogLevelOf(L, 1);
    if (lua_getglobal(L, "tostring") != LUA_TFUNCTION) {
        lua_pop(L, 1);
        return luaL_error(L, "can not get tostring in print:");
    }
    const int tostring = lua_gettop(L);
    std::string text = "[Lua]";
    for (int i = 2; i <= top; ++i) {
        lua_pushvalue(L, tostring);
        lua_pushvalue(L, i);
        if (lua_pcall(L, 1, 1, 0) != LUA_OK) return lua_error(L);
        std::size_t n = 0;
        const char* s = lua_tolstring(L, -1, &n);
        if (s) text.append(s, n);
        lua_pop(L, 1);
        if (i < top) text += '\t';
    }
    lua_settop(L, top);
    switch (level) {
        case 3:
            Logger::Info(text);
            break;
        case 2:
            Logger::Warning(text);
            break;
        case 0:
            Logger::Error(text);
            break;
        default:
            Logger::Debug(text);
            break;
    }
    return 0;
}

int LoadDataBody(lua_State* L) {
    if (lua_gettop(L) < 1) return luaL_error(L, "c# LoadData param count is invalid, LoadData(key)");
    if (lua_getglobal(L, "tostring") != LUA_TFUNCTION) {
        lua_pop(L, 1);
        return luaL_error(L, "can not get tostring in LoadData:");
    }
    if (lua_isnil(L, 1)) {
        lua_pop(L, 1);  // tostring
        lua_pushboolean(L, 0);
        return 1;
    }
    lua_pushvalue(L, 1);
    if (lua_pcall(L, 1, 1, 0) != LUA_OK) return lua_error(L);
    std::size_t n = 0;
    const char* s = lua_tolstring(L, -1, &n);
    const std::string key = s ? std::string(s, n) : std::string();
    lua_pop(L, 1);
    if (key.empty() || platform::IsBlankUnicode(key)) {
        lua_pushboolean(L, 0);
        return 1;
    }
    if (!LuaStatic::IsValidSaveKey(key)) {
        Logger::Error("luaplus call C# LoadData key is invalid!");
        lua_pushboolean(L, 0);
        return 1;
    }
    const std::filesystem::path file = LuaStatic::SaveFilePath(key);
    std::error_code ec;
    LuaSystem* system = LuaSystem::HasInstance() ? LuaSystem::instance() : nullptr;
    if (!std::filesystem::is_regular_file(file, ec) || !system || !system->lua()) {
        lua_pushboolean(L, 0);
        return 1;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + file.string());
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    // The plug-in works on the main state, whatever coroutine called us.
    LuaStatic::luaplus_loaddata(system->lua()->state(), bytes.data(),
                                static_cast<std::uint32_t>(bytes.size()));
    lua_pushboolean(L, 1);
    return 1;
}

}  // namespace

// Host exceptions become Lua errors raised after the catch block; Lua's own errors (not std::exception in
// the C++ build of Lua) pass through untouched.
int LuaStatic::LogPrint(lua_State* L) {
    std::string failure;
    try {
        return LogPrintBody(L);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    return luaL_error(L, "c# exception in LogPrint:%s", failure.c_str());
}

int LuaStatic::LoadData(lua_State* L) {
    std::string failure;
    try {
        return LoadDataBody(L);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    return luaL_error(L, "c# exception in LoadData:%s", failure.c_str());
}

// ---- handlers --------------------------------------------------------------------------------------------

// No Lua runs inside the handlers, so no Lua error can be travelling here: catching everything keeps any
// failure out of the plug-in's frames.
void LuaStatic::SendData(const std::uint8_t* data, std::uint32_t len) {
    try {
        if (!NetworkSystem::HasInstance()) return;
        NetworkSystem* network = NetworkSystem::instance();
        if (!network->socket() || !network->connected() || network->isConnecting()) return;
        network->Send(ToMessageId(NET_MESSAGE_TYPE::MSG_REMOTE_C2S), data, len);
    } catch (const std::exception& e) {
        Logger::Error(std::string("[LuaStatic]SendData failed: ") + e.what());
    } catch (...) {
        Logger::Error("[LuaStatic]SendData failed");
    }
}

void LuaStatic::SaveData(const char* key, const std::uint8_t* data, std::uint32_t len, const char* hash) {
    try {
        const std::string_view k = key ? std::string_view(key) : std::string_view();
        if (!IsValidSaveKey(k)) {
            Logger::Error("luaplus call C# SaveData key is invalid!");
            return;
        }
        const std::string h = hash ? hash : "";
        if (!h.empty()) {
            auto it = GS_SAVEDATA_HASH.find(k);
            if (it != GS_SAVEDATA_HASH.end() && it->second == h) return;
        }
        const std::filesystem::path file = SaveFilePath(k);
        // Written beside the old file and renamed over it: a failed write (full disk, size limit) keeps
        // the previous save whole instead of leaving truncated bytes that the next start cannot decode.
        const auto written = platform::WritePrivateFileAtomically(
            file, std::string_view(reinterpret_cast<const char*>(data), data ? len : 0));
        if (!written) {
            // Forget the hash whatever it was, so the next save of this key is written, not skipped.
            GS_SAVEDATA_HASH.erase(std::string(k));
            Logger::Error("[LuaStatic]SaveData cannot write " + file.string() + " (" + written.error + ")");
            return;
        }
        GS_SAVEDATA_HASH[std::string(k)] = h;
    } catch (const std::exception& e) {
        if (key) GS_SAVEDATA_HASH.erase(std::string(key));
        Logger::Error(std::string("[LuaStatic]SaveData failed: ") + e.what());
    } catch (...) {
        Logger::Error("[LuaStatic]SaveData failed");
    }
}
