#pragma once
// Reading functions out of script tables the way scripts see them: through metamethods, so class-style
// tables (instances whose functions live in an __index table) work. The lookup runs protected; an error
// raised by a metamethod is logged and reads as no function.
#include <lua.hpp>

#include <string_view>

#include "lua/lua_delegates.h"
#include "platform/lua/lua_function.h"

namespace lua_access {

platform::Callable FindFunction(const platform::LuaTable& table, std::string_view name);

template <class D>
D GetFunction(const LuaTableRef& table, std::string_view name) {
    D d{};
    if (table) static_cast<platform::DelegateBase&>(d).callable = FindFunction(*table, name);
    return d;
}

// A cached (self)-taking function with the fast call path: no argument conversion, `self` pushed straight
// from its registry slot. Errors are thrown as platform::LuaException. Once the environment has closed a
// call does nothing.
class SelfCall {
public:
    SelfCall() = default;
    // `self` is kept by reference; it must belong to the function's environment.
    SelfCall(LuaDelegateCallSelf fn, const LuaTableRef& self);
    // Set when a function was found (it may belong to an environment that has closed since).
    explicit operator bool() const { return m_Lua || m_Fn.callable.get(); }
    void Reset() {
        m_Fn.Reset();
        m_Lua = nullptr;
        m_Self.reset();
    }
    void operator()() const {
        if (!m_Lua) {
            m_Fn(m_Self);  // a host callable, or empty
            return;
        }
        lua_State* L = m_Lua->Begin(1);
        if (!L) return;  // the environment has closed, and with it the slot of self
        lua_rawgeti(L, LUA_REGISTRYINDEX, m_SelfRef);
        if (!m_Lua->Finish(L, 1, 0, &s_Failure, nullptr)) Fail();
        m_Lua->End(L, 0);
    }

private:
    [[noreturn]] void Fail() const;
    // Filled only when a call fails, so the per-call path builds no error (main thread only).
    static platform::LuaError s_Failure;

    LuaDelegateCallSelf m_Fn;
    const platform::LuaCallable* m_Lua = nullptr;  // owned by m_Fn
    LuaTableRef m_Self;
    int m_SelfRef = 0;  // registry slot of m_Self, valid while the environment is
};

}  // namespace lua_access
