#pragma once
// Host-side references to Lua values, kept in the Lua registry of their environment and pushed through the
// environment's main thread. A reference may be dropped on any thread: the slot is freed by the
// environment's next Tick. Once the environment is disposed every reference reads as invalid.
#include <lua.hpp>

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/reflect/callable.h"
#include "platform/reflect/value.h"

namespace platform {

class LuaEnv;
class LuaBinding;

// State shared by an environment and every reference into it; it outlives the environment so that
// references can tell it has gone. It owns the binding (and with it the Lua state) so that a dispose
// requested during a call into Lua can finish when the outermost call returns.
class LuaEnvCore : public std::enable_shared_from_this<LuaEnvCore> {
public:
    LuaEnvCore();
    ~LuaEnvCore();
    LuaEnvCore(const LuaEnvCore&) = delete;
    LuaEnvCore& operator=(const LuaEnvCore&) = delete;

    // Main thread of the environment; null once it is disposed. Main thread only.
    lua_State* L = nullptr;
    // The environment object; null once disposed.
    LuaEnv* env = nullptr;
    // Set while the Lua state exists (also during a deferred close).
    LuaBinding* binding = nullptr;

    bool alive() const { return L != nullptr; }

    // Any thread: queues the registry slot for the next Tick; dropped once the environment is gone.
    void Release(int ref);
    // Main thread: frees the queued slots; returns how many.
    std::size_t DrainReleases();
    std::size_t pendingReleases() const;

    // Brackets every call from the host into Lua.
    void EnterCall() { ++m_CallDepth; }
    void LeaveCall() {
        if (--m_CallDepth == 0 && m_ClosePending) FinishClose();
    }
    int callDepth() const { return m_CallDepth; }

    // Takes ownership of the binding that owns the state.
    void Adopt(LuaBinding* binding);
    // Every reference turns invalid now; the state is closed now, or when the outermost call returns.
    void Close();

private:
    void FinishClose();

    mutable std::mutex m_Mutex;
    std::vector<int> m_Pending;
    bool m_Closed = false;
    bool m_ClosePending = false;
    int m_CallDepth = 0;
    std::unique_ptr<LuaBinding, void (*)(LuaBinding*)> m_Binding;
};

// Owns one registry slot. Move-only; the slot is released (deferred) on destruction.
class LuaRegistryRef {
public:
    LuaRegistryRef() = default;
    // Pops the value on top of L into a new registry slot.
    LuaRegistryRef(std::shared_ptr<LuaEnvCore> core, lua_State* L);
    LuaRegistryRef(LuaRegistryRef&& o) noexcept;
    LuaRegistryRef& operator=(LuaRegistryRef&& o) noexcept;
    LuaRegistryRef(const LuaRegistryRef&) = delete;
    LuaRegistryRef& operator=(const LuaRegistryRef&) = delete;
    ~LuaRegistryRef();

    bool IsValid() const { return m_Core && m_Core->alive() && m_Ref > 0; }
    // Pushes the value (nil when invalid) onto the main thread or any thread of the same environment.
    void Push(lua_State* L) const;
    lua_State* state() const { return m_Core ? m_Core->L : nullptr; }
    const std::shared_ptr<LuaEnvCore>& core() const { return m_Core; }
    int ref() const { return m_Ref; }
    void Reset();

private:
    std::shared_ptr<LuaEnvCore> m_Core;
    int m_Ref = LUA_NOREF;
};

// Any Lua value the host keeps (a table given as `self`, a coroutine, ...). Reaches the registry's Value as
// a script value (ValueKind::Script) and is pushed back as the same Lua value.
class LuaRef : public ScriptRef {
public:
    // Pops the value on top of L.
    LuaRef(std::shared_ptr<LuaEnvCore> core, lua_State* L);
    bool IsValid() const override { return m_Ref.IsValid(); }
    std::string Describe() const override;
    // LUA_TTABLE, LUA_TFUNCTION, ... (LUA_TNIL when invalid).
    int type() const { return IsValid() ? m_Type : LUA_TNIL; }
    void Push(lua_State* L) const { m_Ref.Push(L); }
    lua_State* state() const { return m_Ref.state(); }
    const LuaRegistryRef& registryRef() const { return m_Ref; }
    // The referenced value converted to a registry Value (tables by reference).
    Value Get() const;

    // The LuaRef behind a script value, or null when the value is not one.
    static const LuaRef* From(const ScriptRef* s);

protected:
    int m_Type = LUA_TNIL;  // read before the slot takes the value
    LuaRegistryRef m_Ref;
};

// A Lua table held by the host. Get, GetFunction and Set go through the table's metamethods (an instance
// inherits its class's functions through __index), run protected: a failing metamethod is logged and the
// read gives nil / the write gives false. The Raw forms skip metamethods. All of them do nothing once the
// environment is gone.
class LuaTable : public LuaRef {
public:
    using LuaRef::LuaRef;

    Value Get(std::string_view key) const;
    Value Get(lua_Integer index) const;
    template <class T>
    T Get(std::string_view key) const;
    bool Set(std::string_view key, const Value& value);
    bool Set(lua_Integer index, const Value& value);
    template <class T>
    bool Set(std::string_view key, const T& value);
    // Typed callable from a field (empty when the field is not a function).
    template <class D>
    D GetFunction(std::string_view key) const;
    Value RawGet(std::string_view key) const;
    bool RawSet(std::string_view key, const Value& value);
    // Raw length (border) of the sequence part.
    std::size_t Length() const;
    // Deep copy: a sequence 1..n becomes a List, anything else a Map with string keys (numbers written
    // as text); nested tables are copied too (cycles end as nil).
    Value ToValue() const;

    // The LuaTable behind a script value, or null.
    static std::shared_ptr<LuaTable> From(const std::shared_ptr<ScriptRef>& s);

    // Pushes t[key] (nil when the environment is gone or a metamethod failed) onto the main thread.
    void PushField(lua_State* L, std::string_view key) const;
    void PushField(lua_State* L, lua_Integer index) const;
    // Pops the value on top into t[key]; false (value popped) when a metamethod failed.
    bool PopToField(lua_State* L, std::string_view key);
    bool PopToField(lua_State* L, lua_Integer index);
};

}  // namespace platform

#include "platform/lua/lua_stack.h"

namespace platform {

template <class T>
T LuaTable::Get(std::string_view key) const {
    lua_State* L = state();
    if (!L) return T{};
    LuaStackGuard guard(L);
    PushField(L, key);
    return LuaTo<T>(L, -1);
}

template <class T>
bool LuaTable::Set(std::string_view key, const T& value) {
    lua_State* L = state();
    if (!L) return false;
    LuaStackGuard guard(L);
    LuaPush(L, value);
    return PopToField(L, key);
}

template <class D>
D LuaTable::GetFunction(std::string_view key) const {
    D d{};
    lua_State* L = state();
    if (!L) return d;
    LuaStackGuard guard(L);
    PushField(L, key);
    static_cast<DelegateBase&>(d).callable = LuaToCallable(L, -1);
    return d;
}

}  // namespace platform
