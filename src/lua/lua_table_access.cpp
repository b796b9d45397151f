/*
 * Looks up functions in script tables under a protected call, and holds the parts of SelfCall that
 * are not on its fast path: binding self and throwing a failed call's error.
 */
#include "lua/lua_table_access.h"

#include <lua.hpp>

#include <utility>

#include "platform/core/log.h"
#include "platform/lua/lua_stack.h"

namespace lua_access {

namespace {

// Runs inside lua_pcall so that an error from an __index metamethod is caught there. Stack: table
// at 1, name on top.
int IndexedGet(lua_State* L) {
    lua_gettable(L, 1);
    return 1;
}

}  // namespace

platform::Callable FindFunction(const platform::LuaTable& table, std::string_view name) {
    lua_State* L = table.state();
    if (!L) return {};
    const auto core = table.registryRef().core();
    platform::LuaStackGuard guard(L);
    core->EnterCall();
    // A local destructor pairs LeaveCall with EnterCall on both the error and the normal return.
    struct Leave {
        const std::shared_ptr<platform::LuaEnvCore>& core;
        ~Leave() { core->LeaveCall(); }
    } leave{core};
    lua_pushcfunction(L, &IndexedGet);
    table.Push(L);
    lua_pushlstring(L, name.data(), name.size());
    if (lua_pcall(L, 2, 1, 0) != LUA_OK) {
        const char* msg = lua_tostring(L, -1);
        platform::Log::Error(std::string("reading '") + std::string(name) +
                             "' of a Lua table failed: " + (msg ? msg : "(no message)"));
        return {};
    }
    return platform::LuaToCallable(L, -1);
}

SelfCall::SelfCall(LuaDelegateCallSelf fn, const LuaTableRef& self)
    : m_Fn(std::move(fn)), m_Lua(platform::LuaCallable::From(m_Fn.callable)), m_Self(self) {
    if (m_Self) m_SelfRef = m_Self->registryRef().ref();
    // Without a usable self in the same Lua state the fast path is switched off, and calls go
    // through m_Fn.
    if (!m_SelfRef || m_Self->state() != (m_Lua ? m_Lua->registryRef().state() : nullptr)) m_Lua = nullptr;
}

// The exchange empties the shared slot while throwing, so no old error lingers.
void SelfCall::Fail() const {
    throw platform::LuaException(std::exchange(s_Failure, {}));
}

platform::LuaError SelfCall::s_Failure;

}  // namespace lua_access
