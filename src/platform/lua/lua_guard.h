#pragma once
// The boundary of every host function called from Lua. With the C++ build of Lua a Lua error is itself
// an exception travelling through host frames, so host code never catches everything: only its own
// std::exception is caught here, and turned into a Lua error after the handler has been left.
//
//   int LogPrint(lua_State* L) { return platform::LuaGuarded(L, [&] { ...; return 0; }); }
#include <lua.hpp>

#include <exception>
#include <string>
#include <string_view>

namespace platform {

// Raises `message` as a Lua error, prefixed with the position of the calling Lua code. Never returns.
int LuaRaiseError(lua_State* L, std::string_view message);

template <class F>
int LuaGuarded(lua_State* L, F&& body) {
    std::string error;
    try {
        return body();
    } catch (const std::exception& e) {
        error = e.what();
    }
    return LuaRaiseError(L, error);
}

}  // namespace platform
