#include "script_check.h"

#include <lua.hpp>
#include <memory>

std::optional<std::string> LuaCompileError(const std::string& rel, std::string_view text) {
    std::unique_ptr<lua_State, decltype(&lua_close)> state(luaL_newstate(), &lua_close);
    if (!state) return "cannot start Lua to check " + rel;
    // Text mode only: a precompiled chunk is not a script the client runs.
    std::string chunk = "@" + rel;
    if (luaL_loadbufferx(state.get(), text.data(), text.size(), chunk.c_str(), "t") == LUA_OK)
        return std::nullopt;
    const char* message = lua_tostring(state.get(), -1);
    return std::string(message ? message : "does not compile");
}
