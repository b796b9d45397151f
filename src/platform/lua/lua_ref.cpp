/*
 * Lets host code hold Lua values beyond the stack frame that produced them. A value is popped into
 * the Lua registry and known by an integer, while a shared core tells whether the state behind
 * that integer still exists. Dropping a reference only queues its integer under a mutex, and the
 * registry slot is freed when DrainReleases runs. Table reads and writes push the table back and,
 * except for the raw ones, run inside lua_pcall because metamethods may raise errors.
 */
#include "platform/lua/lua_ref.h"

#include <unordered_set>
#include <utility>

#include "platform/core/log.h"
#include "platform/lua/lua_binding.h"
#include "platform/lua/lua_stack.h"

namespace platform {

namespace {

void DeleteBinding(LuaBinding* b) {
    delete b;
}

}  // namespace

// ---- LuaEnvCore

LuaEnvCore::LuaEnvCore() : m_Binding(nullptr, &DeleteBinding) {}

LuaEnvCore::~LuaEnvCore() = default;

void LuaEnvCore::Adopt(LuaBinding* b) {
    m_Binding.reset(b);
    binding = b;
    L = b->state();
}

void LuaEnvCore::Release(int ref) {
    // luaL_ref answers nil with -1 and LUA_NOREF is -2; neither owns a slot, so neither is queued.
    if (ref <= 0) return;
    std::lock_guard lock(m_Mutex);
    if (!m_Closed) m_Pending.push_back(ref);
}

std::size_t LuaEnvCore::DrainReleases() {
    // Swapping under the lock keeps luaL_unref outside it, so a concurrent Release waits only for
    // the swap. With 5 and 7 queued, both slots are freed and 2 is returned.
    std::vector<int> pending;
    {
        std::lock_guard lock(m_Mutex);
        pending.swap(m_Pending);
    }
    if (!L) return 0;
    for (int ref : pending) luaL_unref(L, LUA_REGISTRYINDEX, ref);
    return pending.size();
}

std::size_t LuaEnvCore::pendingReleases() const {
    std::lock_guard lock(m_Mutex);
    return m_Pending.size();
}

void LuaEnvCore::Close() {
    {
        std::lock_guard lock(m_Mutex);
        if (m_Closed) return;
        m_Closed = true;
        m_Pending.clear();
    }
    L = nullptr;
    env = nullptr;
    // A call in progress still has frames on this state, so deleting the binding waits. L is
    // already null by then, which stops DrainReleases from touching the registry.
    if (m_CallDepth > 0)
        m_ClosePending = true;
    else
        FinishClose();
}

void LuaEnvCore::FinishClose() {
    // Closing runs finalizers that may drop the last other owners of this core.
    auto self = shared_from_this();
    m_ClosePending = false;
    // m_Binding is emptied before the deletion starts, so a finalizer that leads back here finds
    // nothing to delete twice.
    auto owned = std::move(m_Binding);
    owned.reset();
    binding = nullptr;
}

// ---- LuaRegistryRef

LuaRegistryRef::LuaRegistryRef(std::shared_ptr<LuaEnvCore> core, lua_State* L) : m_Core(std::move(core)) {
    // Pops the value, so whatever is needed from it, such as the type LuaRef keeps, has to be read
    // first.
    m_Ref = luaL_ref(L, LUA_REGISTRYINDEX);
}

LuaRegistryRef::LuaRegistryRef(LuaRegistryRef&& o) noexcept
    : m_Core(std::move(o.m_Core)), m_Ref(std::exchange(o.m_Ref, LUA_NOREF)) {}

LuaRegistryRef& LuaRegistryRef::operator=(LuaRegistryRef&& o) noexcept {
    // Without this check a self-move would queue its own slot for release and end up empty.
    if (this != &o) {
        Reset();
        m_Core = std::move(o.m_Core);
        m_Ref = std::exchange(o.m_Ref, LUA_NOREF);
    }
    return *this;
}

LuaRegistryRef::~LuaRegistryRef() {
    Reset();
}

void LuaRegistryRef::Reset() {
    if (m_Core && m_Ref > 0) m_Core->Release(m_Ref);
    m_Ref = LUA_NOREF;
    m_Core.reset();
}

void LuaRegistryRef::Push(lua_State* L) const {
    // The integer means something only in the registry it came from; in another state it could
    // name an unrelated value. Nil is pushed instead, so callers can count on one new stack entry.
    if (!IsValid() || LuaBinding::Of(L) != m_Core->binding) {
        lua_pushnil(L);
        return;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_Ref);
}

// ---- LuaRef

LuaRef::LuaRef(std::shared_ptr<LuaEnvCore> core, lua_State* L)
    : m_Type(lua_type(L, -1)), m_Ref(std::move(core), L) {}

std::string LuaRef::Describe() const {
    if (!IsValid()) return "Lua value (environment closed)";
    return std::string("Lua ") + lua_typename(state(), m_Type);
}

Value LuaRef::Get() const {
    lua_State* L = state();
    if (!L) return Value();
    LuaStackGuard guard(L);
    Push(L);
    return LuaToValue(L, -1);
}

const LuaRef* LuaRef::From(const ScriptRef* s) {
    return dynamic_cast<const LuaRef*>(s);
}

// ---- LuaTable

namespace {

// (t, k) -> t[k]
int ProtectedGet(lua_State* L) {
    lua_gettable(L, 1);
    return 1;
}

// (t, k, v) -> t[k] = v
int ProtectedSet(lua_State* L) {
    lua_settable(L, 1);
    return 0;
}

std::string KeyName(lua_State* L, int idx) {
    // Converts a number in place, which is harmless here because Fetch passes its spare copy of
    // the key. Keys that are neither strings nor numbers give "?".
    const char* s = lua_tostring(L, idx);
    return s ? s : "?";
}

void Fetch(const LuaTable& t, lua_State* L) {
    // Stack: key. Leaves the value in its place.
    lua_pushcfunction(L, &ProtectedGet);
    t.Push(L);
    lua_rotate(L, -3, 2);  // key, fn, t -> fn, t, key
    lua_pushvalue(L, -1);
    lua_insert(L, -4);  // keep a copy of the key for the message
    // On failure the error message is swapped for nil, so one value replaces the key either way.
    if (lua_pcall(L, 2, 1, 0) != LUA_OK) {
        Log::Error("reading '" + KeyName(L, -2) + "' of a Lua table failed: " + KeyName(L, -1));
        lua_pop(L, 1);
        lua_pushnil(L);
    }
    lua_remove(L, -2);
}

bool Store(LuaTable& t, lua_State* L) {
    // Stack: key, value.
    lua_pushcfunction(L, &ProtectedSet);
    t.Push(L);
    lua_rotate(L, -4, 2);  // key, value, fn, t -> fn, t, key, value
    if (lua_pcall(L, 3, 0, 0) != LUA_OK) {
        Log::Error("writing a Lua table failed: " + KeyName(L, -1));
        lua_pop(L, 1);
        return false;
    }
    return true;
}

}  // namespace

void LuaTable::PushField(lua_State* L, std::string_view key) const {
    lua_pushlstring(L, key.data(), key.size());
    Fetch(*this, L);
}

void LuaTable::PushField(lua_State* L, lua_Integer index) const {
    lua_pushinteger(L, index);
    Fetch(*this, L);
}

// Expects the value on top of the stack and consumes it even when the write fails. The insert
// turns value, key into the key, value order Store needs.
bool LuaTable::PopToField(lua_State* L, std::string_view key) {
    lua_pushlstring(L, key.data(), key.size());
    lua_insert(L, -2);
    return Store(*this, L);
}

bool LuaTable::PopToField(lua_State* L, lua_Integer index) {
    lua_pushinteger(L, index);
    lua_insert(L, -2);
    return Store(*this, L);
}

Value LuaTable::Get(std::string_view key) const {
    lua_State* L = state();
    if (!L) return Value();
    LuaStackGuard guard(L);
    PushField(L, key);
    return LuaToValue(L, -1);
}

Value LuaTable::Get(lua_Integer index) const {
    lua_State* L = state();
    if (!L) return Value();
    LuaStackGuard guard(L);
    PushField(L, index);
    return LuaToValue(L, -1);
}

bool LuaTable::Set(std::string_view key, const Value& value) {
    lua_State* L = state();
    if (!L) return false;
    LuaStackGuard guard(L);
    LuaPushValue(L, value);
    return PopToField(L, key);
}

bool LuaTable::Set(lua_Integer index, const Value& value) {
    lua_State* L = state();
    if (!L) return false;
    LuaStackGuard guard(L);
    LuaPushValue(L, value);
    return PopToField(L, index);
}

Value LuaTable::RawGet(std::string_view key) const {
    lua_State* L = state();
    if (!L) return Value();
    LuaStackGuard guard(L);
    Push(L);
    lua_pushlstring(L, key.data(), key.size());
    // Skips __index, so no script code runs and no lua_pcall is needed.
    lua_rawget(L, -2);
    return LuaToValue(L, -1);
}

bool LuaTable::RawSet(std::string_view key, const Value& value) {
    lua_State* L = state();
    if (!L) return false;
    LuaStackGuard guard(L);
    Push(L);
    lua_pushlstring(L, key.data(), key.size());
    LuaPushValue(L, value);
    lua_rawset(L, -3);
    return true;
}

std::size_t LuaTable::Length() const {
    lua_State* L = state();
    if (!L) return 0;
    LuaStackGuard guard(L);
    Push(L);
    // Ignores __len. With holes the result may be any border: a table holding only keys 1, 2 and 4
    // can report 2 or 4.
    return lua_rawlen(L, -1);
}

Value LuaTable::ToValue() const {
    lua_State* L = state();
    if (!L) return Value();
    LuaStackGuard guard(L);
    Push(L);
    return LuaTableToValue(L, -1);
}

std::shared_ptr<LuaTable> LuaTable::From(const std::shared_ptr<ScriptRef>& s) {
    return std::dynamic_pointer_cast<LuaTable>(s);
}

}  // namespace platform
