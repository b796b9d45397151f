/*
 * Creates a Lua state, installs the globals scripts see, and carries functions across the language
 * border in both directions. Host functions and callables go into Lua as closures whose upvalue
 * holds the C++ object or pointer, and file-local trampolines read that upvalue and run the call
 * under LuaGuarded. Lua functions come back as Callables that share one LuaCallable per function
 * through a weak cache. The closures and the state's extra space point into the binding, so it
 * must stay at one address while the state is open.
 */
#include "platform/lua/lua_binding.h"

#include <algorithm>
#include <memory>
#include <new>
#include <span>
#include <string_view>

#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/lua/lua_call.h"
#include "platform/lua/lua_class_tables.h"
#include "platform/lua/lua_function.h"
#include "platform/lua/lua_guard.h"
#include "platform/lua/lua_stack.h"
#include "platform/lua/lua_userdata.h"
#include "platform/reflect/reflect_error.h"

namespace platform {

using namespace lua_detail;

namespace {

// Registry keys of the metatables of the userdata behind host functions and host callables.
char kHostFunctionMeta;
// Only the addresses of these two are used, as unique registry keys; their contents are never
// read.
char kHostCallableMeta;

int CTrampoline(lua_State* L) {
    auto fn = reinterpret_cast<lua_CFunction>(lua_touserdata(L, lua_upvalueindex(1)));
    return LuaGuarded(L, [&] { return fn(L); });
}

int HostTrampoline(lua_State* L) {
    auto* fn = static_cast<LuaBinding::HostFunction*>(lua_touserdata(L, lua_upvalueindex(1)));
    return LuaGuarded(L, [&] { return (*fn)(L); });
}

int CallHostCallable(lua_State* L) {
    return LuaGuarded(L, [&] {
        const auto& c = *static_cast<const Callable*>(lua_touserdata(L, lua_upvalueindex(1)));
        const int n = lua_gettop(L);
        ArgBuffer args(static_cast<std::size_t>(n));
        // With no method given, each argument converts by its own Lua type.
        ConvertFor(L, 1, n, nullptr, args);
        Value result = c.Invoke(args.span());
        LuaPushValue(L, result);
        return 1;
    });
}

int IsNullFn(lua_State* L) {
    lua_pushboolean(L, LuaIsNull(L, 1) ? 1 : 0);
    return 1;
}

// Loaders are asked in the order they were added and the first to return data wins; a null pointer
// passes the name on to the next one.
int HostSearcher(lua_State* L) {
    auto& loaders = *static_cast<std::vector<LuaBinding::Loader>*>(lua_touserdata(L, lua_upvalueindex(1)));
    std::string name = luaL_checkstring(L, 1);
    return LuaGuarded(L, [&] {
        for (const auto& loader : loaders) {
            std::size_t length = 0;
            const std::uint8_t* data = loader(name, length);
            if (!data) continue;
            const std::string chunkName = "@" + name;
            if (luaL_loadbufferx(L, reinterpret_cast<const char*>(data), length, chunkName.c_str(), "t") !=
                LUA_OK) {
                // Copied before the pop, since Lua may free the string once it leaves the stack.
                std::string message = lua_tostring(L, -1);
                lua_pop(L, 1);
                throw std::runtime_error("error loading module '" + name + "':\n\t" + message);
            }
            // require calls the chunk with this second result as its extra argument.
            lua_pushlstring(L, name.data(), name.size());
            return 2;
        }
        // A lone string result tells require to try the next searcher and add the text to its
        // final "not found" message, whereas the throw above ends the search.
        lua_pushfstring(L, "no host loader has '%s'", name.c_str());
        return 1;
    });
}

int Panic(lua_State* L) {
    const char* msg = lua_tostring(L, -1);
    Log::Error(std::string("Lua: unprotected error: ") + (msg ? msg : "(error object is not a string)"));
    return 0;  // Lua aborts
}

}  // namespace

LuaBinding::LuaBinding(LuaEnvCore& core) : m_Core(core) {
    m_L = luaL_newstate();
    if (!m_L) throw std::bad_alloc();
    *static_cast<LuaBinding**>(lua_getextraspace(m_L)) = this;
    lua_atpanic(m_L, &Panic);
    luaL_openlibs(m_L);
    InstallGlobals();
}

LuaBinding::~LuaBinding() {
    // Closing first lets finalizers run while the loaders, method bindings and caches they or
    // their closures may reach still exist.
    lua_close(m_L);
}

LuaBinding* LuaBinding::Of(lua_State* L) {
    // Lua copies the main thread's extra space into each new coroutine, so this works from any of
    // them.
    return *static_cast<LuaBinding**>(lua_getextraspace(L));
}

void LuaBinding::InstallGlobals() {
    lua_State* L = m_L;
    LuaStackGuard guard(L);

    lua_createtable(L, 0, 1);
    SetFinalizer<LuaBinding::HostFunction>(L);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kHostFunctionMeta);
    lua_createtable(L, 0, 1);
    SetFinalizer<Callable>(L);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kHostCallableMeta);

    // Weak values let a cached userdata be collected once scripts drop it.
    lua_newtable(L);
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    m_ObjectCache = luaL_ref(L, LUA_REGISTRYINDEX);

    lua_newtable(L);
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, &CsIndex);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    lua_setglobal(L, "CS");

    lua_pushcfunction(L, &IsNullFn);
    lua_setglobal(L, "IsNull");

    // Host loaders go right after package.preload.
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "searchers");
    const auto n = static_cast<lua_Integer>(lua_rawlen(L, -1));
    // Runs from the end down so that no entry is overwritten before it moves: with four searchers,
    // 4 goes to 5, 3 to 4 and 2 to 3, which frees slot 2.
    for (lua_Integer i = n; i >= 2; --i) {
        lua_rawgeti(L, -1, i);
        lua_rawseti(L, -2, i + 1);
    }
    // The upvalue is the vector itself, so loaders added later are found too.
    lua_pushlightuserdata(L, &m_Loaders);
    lua_pushcclosure(L, &HostSearcher, 1);
    lua_rawseti(L, -2, 2);
}

int LuaBinding::Traceback(lua_State* L) {
    const char* msg = lua_tostring(L, 1);
    if (!msg) {
        if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING)
            msg = lua_tostring(L, -1);
        else
            msg = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
    }
    // Level 1 leaves this handler out of the trace.
    luaL_traceback(L, L, msg, 1);
    return 1;
}

Callable LuaBinding::ToCallable(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TFUNCTION) return Callable();
    // A host callable coming back is unwrapped to the original instead of being wrapped a second
    // time.
    if (lua_tocfunction(L, idx) == &CallHostCallable) {
        lua_getupvalue(L, idx, 1);
        Callable c = *static_cast<const Callable*>(lua_touserdata(L, -1));
        lua_pop(L, 1);
        return c;
    }
    const void* key = lua_topointer(L, idx);
    auto it = m_Callables.find(key);
    if (it != m_Callables.end()) {
        // An expired or invalid entry counts as a miss and is replaced below, so a new function at
        // a reused address never gets the old callable.
        if (auto existing = it->second.lock(); existing && existing->IsValid()) return Callable(existing);
    }
    lua_pushvalue(L, idx);
    auto fn = std::make_shared<LuaCallable>(core(), L);
    m_Callables[key] = fn;
    if (m_Callables.size() >= m_PruneAt) PruneCallables();
    return Callable(std::move(fn));
}

void LuaBinding::PushCallable(lua_State* L, const Callable& c) {
    if (!c.get()) {
        lua_pushnil(L);
        return;
    }
    // A callable that began as a Lua function goes back as that function, not as a wrapper.
    if (const LuaCallable* fn = LuaCallable::From(c)) {
        fn->Push(L);
        return;
    }
    new (lua_newuserdatauv(L, sizeof(Callable), 0)) Callable(c);
    // The metatable is set only after construction, so its finalizer can never run on raw memory.
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kHostCallableMeta);
    lua_setmetatable(L, -2);
    lua_pushcclosure(L, &CallHostCallable, 1);
}

void LuaBinding::PushHostFunction(lua_State* L, HostFunction fn) {
    new (lua_newuserdatauv(L, sizeof(HostFunction), 0)) HostFunction(std::move(fn));
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kHostFunctionMeta);
    lua_setmetatable(L, -2);
    lua_pushcclosure(L, &HostTrampoline, 1);
}

void LuaBinding::PushCFunction(lua_State* L, lua_CFunction fn) {
    lua_pushlightuserdata(L, reinterpret_cast<void*>(fn));
    lua_pushcclosure(L, &CTrampoline, 1);
}

std::size_t LuaBinding::cachedCallables() const {
    std::size_t n = 0;
    // Expired entries stay in the map until a prune, so its size would count too many.
    for (const auto& [key, weak] : m_Callables)
        if (!weak.expired()) ++n;
    return n;
}

void LuaBinding::PruneCallables() {
    std::erase_if(m_Callables, [](const auto& entry) { return entry.second.expired(); });
    // The limit is twice the survivors, which keeps prunes rare as the cache grows: 40 left gives
    // 80, 10 left gives the floor of 64.
    m_PruneAt = std::max<std::size_t>(64, m_Callables.size() * 2);
}

}  // namespace platform
