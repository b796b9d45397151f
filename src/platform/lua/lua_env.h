#pragma once
// One Lua 5.4 environment: the state with the standard libraries, the script-facing host API built from the
// type registry (the "CS" table, engine objects, value types), the `require` loaders, globals, chunks,
// typed callables and the reference bookkeeping.
//
// Main thread only, except that references may be dropped anywhere (their slots are freed by Tick).
// Every call into Lua goes through one protected call that adds a traceback; nothing leaves values on
// the stack after an error.
#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/lua/lua_error.h"
#include "platform/lua/lua_function.h"
#include "platform/lua/lua_ref.h"
#include "platform/lua/lua_stack.h"

namespace platform {

struct LuaResult {
    bool ok = false;
    ValueList values;  // all results of the chunk (tables by reference)
    LuaError error;
    explicit operator bool() const { return ok; }
};

class LuaEnv {
public:
    // Given the module name as `require` received it; returns the buffer that holds the module's bytes and
    // sets `length` to the number of valid bytes in it (the buffer may be longer), or null when this loader
    // does not have the module. Exceptions become the `require` error.
    using Loader = std::function<const std::uint8_t*(const std::string& module, std::size_t& length)>;
    // A host function with the Lua C calling convention; its C++ exceptions become Lua errors.
    using HostFunction = std::function<int(lua_State* L)>;

    LuaEnv();
    ~LuaEnv();  // Dispose()
    LuaEnv(const LuaEnv&) = delete;
    LuaEnv& operator=(const LuaEnv&) = delete;

    // The raw main state; null once disposed.
    lua_State* state() const;
    bool disposed() const;
    // The environment a state (or one of its coroutines) belongs to.
    static LuaEnv* From(lua_State* L) { return LuaEnvOf(L); }

    // ---- host functions
    // Pushes `fn` as a Lua function whose C++ exceptions (std::exception) are raised as Lua errors after
    // leaving the handler; Lua's own errors pass through.
    static void PushFunction(lua_State* L, lua_CFunction fn);
    static void PushFunction(lua_State* L, HostFunction fn);
    // Lambdas: captureless ones go as plain C functions.
    template <class F>
    requires std::is_invocable_r_v<int, F&, lua_State*>
    static void PushFunction(lua_State* L, F fn) {
        if constexpr (std::is_convertible_v<F, lua_CFunction>)
            PushFunction(L, static_cast<lua_CFunction>(fn));
        else
            PushFunction(L, HostFunction(std::move(fn)));
    }
    // Stores a host function as a global (a dotted path creates the missing tables). False when the path
    // runs through a value that is not a table.
    bool SetGlobalFunction(std::string_view path, lua_CFunction fn);
    bool SetGlobalFunction(std::string_view path, HostFunction fn);
    template <class F>
    requires std::is_invocable_r_v<int, F&, lua_State*>
    bool SetGlobalFunction(std::string_view path, F fn) {
        if constexpr (std::is_convertible_v<F, lua_CFunction>)
            return SetGlobalFunction(path, static_cast<lua_CFunction>(fn));
        else
            return SetGlobalFunction(path, HostFunction(std::move(fn)));
    }

    // ---- require
    // Consulted in the order added, right after package.preload and before the file searchers.
    void AddLoader(Loader loader);

    // ---- chunks
    // Compiles and runs the text under `chunkName` (shown in messages and tracebacks).
    LuaResult DoString(std::string_view chunk, std::string_view chunkName = "chunk");
    // Same, throwing LuaException on failure.
    ValueList DoStringOrThrow(std::string_view chunk, std::string_view chunkName = "chunk");
    // Loads a buffer as one text chunk and runs it (precompiled chunks are refused).
    LuaResult DoBuffer(const void* data, std::size_t length, std::string_view chunkName);

    // ---- globals ("a.b.c" walks tables; reads through a missing table give nil)
    Value GetGlobal(std::string_view path) const;
    template <class T>
    T GetGlobal(std::string_view path) const;
    // Writes create the missing intermediate tables; false when the path runs through a non-table.
    template <class T>
    bool SetGlobal(std::string_view path, const T& value);
    // A global function as a typed callable (LuaFunction<...> or any Delegate type); empty when absent or
    // not a function.
    template <class D>
    D GetFunction(std::string_view path) const;
    // A global table by reference, or null.
    std::shared_ptr<LuaTable> GetTable(std::string_view path) const;
    std::shared_ptr<LuaTable> NewTable();

    // ---- lifetime and memory
    // Once per frame: frees the registry slots of references the host dropped since the last Tick.
    void Tick();
    void FullGc();
    // One incremental step (`kilobytes` of work; 0 for a basic step); true when a cycle finished.
    bool GcStep(int kilobytes = 0);
    std::size_t memoryBytes() const;
    // Forgets the function -> callable cache (callables already handed out stay usable until Dispose).
    void DropCachedCallables();
    // Closes the state. Every reference and callable becomes invalid and is never invoked; dropping them
    // later is harmless. Called during a call into this environment, the state is closed when the
    // outermost call returns.
    void Dispose();

    // ---- for tests and tools
    std::size_t pendingReleases() const;
    std::size_t cachedCallables() const;
    const std::shared_ptr<LuaEnvCore>& core() const { return m_Core; }

    // Pushes the value at a dotted path (nil when absent). Raw state use for the template members.
    void PushGlobal(lua_State* L, std::string_view path) const;
    // Pops the top value into the dotted path; false (value popped) when a step is not a table.
    bool PopToGlobal(lua_State* L, std::string_view path);

    // The one protected call: runs the function below `nargs` arguments with a traceback handler. On
    // failure fills `error` (when given), leaves the stack as it was below the function and returns false;
    // on success the `nresults` results (LUA_MULTRET allowed) are on top.
    static bool ProtectedCall(lua_State* L, int nargs, int nresults, LuaError* error);

private:
    std::shared_ptr<LuaEnvCore> m_Core;
};

template <class T>
T LuaEnv::GetGlobal(std::string_view path) const {
    lua_State* L = state();
    if (!L) return T{};
    LuaStackGuard guard(L);
    PushGlobal(L, path);
    return LuaTo<T>(L, -1);
}

template <class T>
bool LuaEnv::SetGlobal(std::string_view path, const T& value) {
    lua_State* L = state();
    if (!L) return false;
    LuaStackGuard guard(L);
    LuaPush(L, value);
    return PopToGlobal(L, path);
}

template <class D>
D LuaEnv::GetFunction(std::string_view path) const {
    D d{};
    lua_State* L = state();
    if (!L) return d;
    LuaStackGuard guard(L);
    PushGlobal(L, path);
    static_cast<DelegateBase&>(d).callable = LuaToCallable(L, -1);
    return d;
}

}  // namespace platform
