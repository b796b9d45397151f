#pragma once
// The host side of the native Lua plug-in: its six entry points, resolved by name from the plug-in
// library, the send and save handlers it calls back, and the Lua C functions "LogPrint" and "LoadData".
//
// The library is LUADLL ("xluaplus"); its file is the setting "lua.plugin_path" (relative paths against
// the application data folder), by default the reference plug-in built with the host. It is loaded at the
// first use of an entry point and stays loaded for the process. Main thread only.
#include <lua.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

class LuaStatic {
public:
    static constexpr const char* LUADLL = "xluaplus";
    static constexpr std::string_view kPluginPathSetting = "lua.plugin_path";

    using LUAPLUS_HANDLE_SENDER = void (*)(const std::uint8_t* data, std::uint32_t len);
    using LUAPLUS_HANDLE_SAVER = void (*)(const char* key, const std::uint8_t* data, std::uint32_t len,
                                          const char* hash);

    // Save key -> hash of the last save written under it; in memory only, cleared with each environment.
    static std::map<std::string, std::string, std::less<>> GS_SAVEDATA_HASH;

    // The entry points. A library that cannot be loaded, or lacks one of the six names, throws
    // std::runtime_error naming the file and the symbol.
    static void luaplus_open(lua_State* L);
    static void luaplus_sethandle_sender(lua_State* L, LUAPLUS_HANDLE_SENDER sender);
    static void luaplus_sethandle_saver(lua_State* L, LUAPLUS_HANDLE_SAVER saver);
    static void luaplus_loaddata(lua_State* L, const std::uint8_t* data, std::uint32_t len);
    static void luaplus_recvnetdata(lua_State* L, const std::uint8_t* data, std::uint32_t len);
    static void luaplus_close();

    // The library file in use (after the first entry point was resolved), or the one that would be loaded.
    static std::filesystem::path PluginPath();

    // "LogPrint"(level, ...) and "LoadData"(key) -> boolean.
    static int LogPrint(lua_State* L);
    static int LoadData(lua_State* L);

    // Handlers the plug-in calls. Neither lets an exception out.
    static void SendData(const std::uint8_t* data, std::uint32_t len);
    static void SaveData(const char* key, const std::uint8_t* data, std::uint32_t len, const char* hash);

    // Save keys become file names: refused when blank, with a path separator, "..", a NUL or a rooted form.
    static bool IsValidSaveKey(std::string_view key);
    // <persistent data>/<key>.DAT
    static std::filesystem::path SaveFilePath(std::string_view key);
};
