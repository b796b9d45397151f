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

namespace detail {
// Prints what the host function at the top of L's call stack left and aborts.
[[noreturn]] void LuaStackUnbalanced(lua_State* L, int before, int after, int results);
}  // namespace detail

// Returns the top n values as results of a host function whose own values start above base: moves them
// down to base + 1 and drops the scratch values between, so the function leaves exactly its results.
inline int LuaReturn(lua_State* L, int base, int n) {
    const int top = lua_gettop(L);
    if (top - n > base) {
        lua_rotate(L, base + 1, n);
        lua_settop(L, base + n);
    }
    return n;
}

template <class F>
int LuaGuarded(lua_State* L, F&& body) {
    std::string error;
#ifndef NDEBUG
    const int before = lua_gettop(L);
#endif
    try {
        const int results = body();
#ifndef NDEBUG
        if (const int after = lua_gettop(L); after != before + results)
            detail::LuaStackUnbalanced(L, before, after, results);
#endif
        return results;
    } catch (const std::exception& e) {
        error = e.what();
    }
    return LuaRaiseError(L, error);
}

}  // namespace platform
