/*
 * Moves values across the boundary by switching on the Lua type in one direction and on the Value
 * kind in the other, recursing for containers. Userdata and functions are handed to the LuaBinding
 * found from the state. A table leaves Lua in one of three ways: as a registry reference, as a
 * copy that goes as deep as a declared List or Map type, or as a full deep copy. Conversion
 * failures travel as the C++ exception ReflectError; LuaRaiseError is the path that raises a Lua
 * error instead.
 */
#include "platform/lua/lua_stack.h"

#include <cstdio>
#include <cstdlib>
#include <unordered_set>

#include "platform/core/object.h"
#include "platform/lua/lua_binding.h"
#include "platform/lua/lua_env.h"
#include "platform/lua/lua_guard.h"
#include "platform/reflect/reflect_error.h"

namespace platform {

namespace {

// Depth counts from 0 and the test is `depth > kMaxNesting`, so 65 tables inside one another
// (depths 0 to 64) pass and the 66th throws.
constexpr int kMaxNesting = 64;

// Each level of recursion keeps its own values on the stack, so room is requested per level.
// lua_checkstack reports failure by its result, which becomes an exception here.
void NeedStack(lua_State* L, int n) {
    if (!lua_checkstack(L, n)) throw ReflectError("Lua stack overflow while converting a value");
}

// Text form of a table key for a Map, or false for keys a Map cannot hold. Leaves the key untouched.
bool KeyText(lua_State* L, int idx, std::string& out) {
    switch (lua_type(L, idx)) {
        case LUA_TSTRING: {
            std::size_t n = 0;
            const char* s = lua_tolstring(L, idx, &n);
            out.assign(s, n);
            return true;
        }
        // Numbers are formatted by hand because lua_tolstring would turn the key itself into a
        // string in place, and lua_next could then no longer find it. Integer 7 gives "7"; 0.1
        // gives "0.10000000000000001", as 17 digits keep doubles distinct.
        case LUA_TNUMBER: {
            char buf[64];
            if (lua_isinteger(L, idx))
                std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(lua_tointeger(L, idx)));
            else
                std::snprintf(buf, sizeof buf, "%.17g", static_cast<double>(lua_tonumber(L, idx)));
            out = buf;
            return true;
        }
        default:
            return false;
    }
}

Value TypedFromTable(lua_State* L, int idx, const TypeRef& type, int depth);

// The type matters only when a table meets a List or Map. In other cases, a null element type
// included, the value converts by its own Lua type, and a mismatch is not reported here.
Value Convert(lua_State* L, int idx, const TypeRef* type, int depth) {
    if (type && lua_type(L, idx) == LUA_TTABLE &&
        (type->kind == TypeKind::List || type->kind == TypeKind::Map))
        return TypedFromTable(L, idx, *type, depth);
    return LuaToValue(L, idx);
}

// Copies only as deep as the declared type: for a List of Lists, tables found inside the inner
// lists stay references. A throw skips the pops below, so the caller has to restore the stack top.
Value TypedFromTable(lua_State* L, int idx, const TypeRef& type, int depth) {
    if (depth > kMaxNesting) throw ReflectError("tables nested too deeply");
    idx = lua_absindex(L, idx);
    NeedStack(L, 3);
    if (type.kind == TypeKind::List) {
        // Only 1..n are read: {5, 6, x = 1} gives two elements and drops x. A hole below n becomes
        // a nil element.
        const auto n = static_cast<lua_Integer>(lua_rawlen(L, idx));
        ValueList out;
        out.reserve(static_cast<std::size_t>(n));
        for (lua_Integer i = 1; i <= n; ++i) {
            lua_rawgeti(L, idx, i);
            out.push_back(Convert(L, -1, type.element, depth + 1));
            lua_pop(L, 1);
        }
        return Value(std::move(out));
    }
    ValueMap out;
    std::string key;
    lua_pushnil(L);
    while (lua_next(L, idx)) {
        // Integer key 1 and string key "1" share one text; the entry visited last wins, and
        // lua_next promises no order.
        if (KeyText(L, -2, key)) out.insert_or_assign(key, Convert(L, -1, type.element, depth + 1));
        lua_pop(L, 1);
    }
    return Value(std::move(out));
}

// `open` holds just the tables on the path from the root to here. A table reached again below
// itself gives nil, while one shared by two siblings is copied twice.
Value DeepCopy(lua_State* L, int idx, std::unordered_set<const void*>& open, int depth) {
    if (lua_type(L, idx) != LUA_TTABLE) return LuaToValue(L, idx);
    if (depth > kMaxNesting) throw ReflectError("tables nested too deeply");
    idx = lua_absindex(L, idx);
    const void* self = lua_topointer(L, idx);
    if (!open.insert(self).second) return Value();  // a cycle
    NeedStack(L, 3);
    const auto n = static_cast<lua_Integer>(lua_rawlen(L, idx));
    std::size_t count = 0;
    bool sequence = true;
    lua_pushnil(L);
    while (lua_next(L, idx)) {
        ++count;
        // Keys are distinct, so if all are integers within 1..n and there are n of them, they are
        // exactly 1..n. {10, 20, x = 1} has n = 2 but count = 3 and becomes a Map with "1", "2"
        // and "x". An empty table passes with 0 == 0 and becomes an empty List.
        if (!lua_isinteger(L, -2) || lua_tointeger(L, -2) < 1 || lua_tointeger(L, -2) > n) sequence = false;
        lua_pop(L, 1);
    }
    Value result;
    if (sequence && count == static_cast<std::size_t>(n)) {
        ValueList out;
        out.reserve(count);
        for (lua_Integer i = 1; i <= n; ++i) {
            lua_rawgeti(L, idx, i);
            out.push_back(DeepCopy(L, -1, open, depth + 1));
            lua_pop(L, 1);
        }
        result = Value(std::move(out));
    } else {
        ValueMap out;
        std::string key;
        lua_pushnil(L);
        while (lua_next(L, idx)) {
            if (KeyText(L, -2, key)) out.insert_or_assign(key, DeepCopy(L, -1, open, depth + 1));
            lua_pop(L, 1);
        }
        result = Value(std::move(out));
    }
    // Leaving the path: without this, a second sibling reference to the same table would be taken
    // for a cycle.
    open.erase(self);
    return result;
}

// Names userdata of the binding by its registered type; anything else, or a state without a
// binding, gets the plain Lua type name.
std::string Describe(lua_State* L, int idx) {
    if (LuaBinding* b = LuaBinding::Of(L)) {
        if (const auto* tb = b->BindingAt(L, idx)) return tb->name;
    }
    return luaL_typename(L, idx);
}

}  // namespace

// Also null after a dispose, even while a deferred close still keeps the binding alive.
LuaEnv* LuaEnvOf(lua_State* L) {
    LuaBinding* b = LuaBinding::Of(L);
    return b ? b->coreRef().env : nullptr;
}

Value LuaToValue(lua_State* L, int idx) {
    switch (lua_type(L, idx)) {
        case LUA_TNONE:
        case LUA_TNIL:
            return Value();
        case LUA_TBOOLEAN:
            return Value(lua_toboolean(L, idx) != 0);
        case LUA_TNUMBER:
            // The integer subtype is tested first, so 3 arrives as an Int and 3.0 as a Float.
            if (lua_isinteger(L, idx)) return Value(static_cast<std::int64_t>(lua_tointeger(L, idx)));
            return Value(static_cast<double>(lua_tonumber(L, idx)));
        case LUA_TSTRING: {
            std::size_t n = 0;
            const char* s = lua_tolstring(L, idx, &n);
            return Value(std::string(s, n));
        }
        case LUA_TUSERDATA: {
            const LuaBinding::TypeBinding* tb = LuaBinding::Of(L)->BindingAt(L, idx);
            // Userdata the binding did not make is kept by reference, like a table.
            if (!tb) return Value(LuaToScript(L, idx));
            void* ud = lua_touserdata(L, idx);
            if (tb->kind == LuaBinding::Kind::Object) return Value(ObjectRef{*LuaBinding::HandleIn(ud)});
            // For types other than objects the payload is itself a Value; returning it copies it,
            // so later changes in Lua do not reach the host's copy.
            return *static_cast<const Value*>(ud);
        }
        case LUA_TFUNCTION:
            return Value(LuaBinding::Of(L)->ToCallable(L, idx));
        default:
            return Value(LuaToScript(L, idx));
    }
}

Value LuaToValue(lua_State* L, int idx, const TypeRef& type) {
    return Convert(L, idx, &type, 0);
}

// A value that is not a table goes through LuaToValue unchanged in meaning.
Value LuaTableToValue(lua_State* L, int idx) {
    std::unordered_set<const void*> open;
    return DeepCopy(L, idx, open, 0);
}

// Every path that returns leaves exactly one new value on the stack; the List and Map loops rely
// on this for their -2 and -3 offsets.
void LuaPushValue(lua_State* L, const Value& v) {
    switch (v.kind()) {
        case ValueKind::Nil:
            lua_pushnil(L);
            return;
        case ValueKind::Bool:
            lua_pushboolean(L, v.AsBool() ? 1 : 0);
            return;
        case ValueKind::Int:
            lua_pushinteger(L, static_cast<lua_Integer>(v.AsInt()));
            return;
        case ValueKind::Float:
            lua_pushnumber(L, static_cast<lua_Number>(v.AsFloat()));
            return;
        case ValueKind::String:
            lua_pushlstring(L, v.AsString().data(), v.AsString().size());
            return;
        case ValueKind::Vector2:
        case ValueKind::Vector3:
        case ValueKind::Vector4:
        case ValueKind::Vector2Int:
        case ValueKind::Vector3Int:
        case ValueKind::Quaternion:
        case ValueKind::Color:
        case ValueKind::Rect:
        case ValueKind::Boxed:
            LuaBinding::Of(L)->PushValueType(L, v);
            return;
        case ValueKind::Object:
            LuaBinding::Of(L)->PushObject(L, v.AsObject());
            return;
        case ValueKind::Enum:
            // The enum type is lost here: read back untyped, the value is an Int.
            lua_pushinteger(L, static_cast<lua_Integer>(v.AsEnum().value));
            return;
        case ValueKind::List: {
            const ValueList& list = v.AsList();
            NeedStack(L, 2);
            lua_createtable(L, static_cast<int>(list.size()), 0);
            lua_Integer i = 0;
            for (const Value& e : list) {
                LuaPushValue(L, e);
                // The first element lands at index 1. A nil element leaves a hole, so the table's
                // length may then differ from the list's size.
                lua_rawseti(L, -2, ++i);
            }
            return;
        }
        case ValueKind::Map: {
            const ValueMap& map = v.AsMap();
            NeedStack(L, 3);
            lua_createtable(L, 0, static_cast<int>(map.size()));
            for (const auto& [key, e] : map) {
                lua_pushlstring(L, key.data(), key.size());
                LuaPushValue(L, e);
                // A nil value stores nothing, so that key is absent from the Lua table.
                lua_rawset(L, -3);
            }
            return;
        }
        case ValueKind::Callable:
            LuaBinding::Of(L)->PushCallable(L, v.AsCallable());
            return;
        case ValueKind::Script:
            LuaPushScript(L, v.AsScript().get());
            return;
    }
    // Keeps the one-value rule for a kind that matches no case.
    lua_pushnil(L);
}

void LuaPushObject(lua_State* L, Object* object) {
    LuaBinding::Of(L)->PushObject(L, object);
}

// Null does not tell a destroyed object from a value of another type; LuaIsNull does, and LuaTo
// asks it before reporting a mismatch.
Object* LuaToObject(lua_State* L, int idx) {
    const Ref<Object>* handle = LuaBinding::Of(L)->ObjectHandleAt(L, idx);
    return handle ? handle->Get() : nullptr;
}

bool LuaIsNull(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return true;
    const Ref<Object>* handle = LuaBinding::Of(L)->ObjectHandleAt(L, idx);
    // A handle that no longer resolves means destroyed. Without a handle the value is something
    // else, such as a number, and is not null.
    return handle && !handle->Get();
}

Callable LuaToCallable(lua_State* L, int idx) {
    return LuaBinding::Of(L)->ToCallable(L, idx);
}

void LuaPushCallable(lua_State* L, const Callable& c) {
    LuaBinding::Of(L)->PushCallable(L, c);
}

void LuaPushScript(lua_State* L, const ScriptRef* s) {
    if (const LuaRef* r = LuaRef::From(s))
        r->Push(L);
    else
        lua_pushnil(L);
}

std::shared_ptr<ScriptRef> LuaToScript(lua_State* L, int idx) {
    const int type = lua_type(L, idx);
    if (type == LUA_TNIL || type == LUA_TNONE) return nullptr;
    // The reference constructors pop what they store, so they get a copy and the original stays at
    // idx. Each call takes a new registry slot, even for the same table.
    lua_pushvalue(L, idx);
    auto core = LuaBinding::Of(L)->core();
    // Tables need the derived class: LuaTo finds a LuaTable by dynamic cast, which would give null
    // for a plain LuaRef.
    if (type == LUA_TTABLE) return std::make_shared<LuaTable>(std::move(core), L);
    return std::make_shared<LuaRef>(std::move(core), L);
}

// Prefixes the position of the function at call level 1, when Lua knows it. lua_error does not
// return; the int result lets a C function write `return LuaRaiseError(...)`. Where Lua unwinds
// with longjmp, destructors of the C++ frames it crosses do not run, so callers should hold no
// such objects.
int LuaRaiseError(lua_State* L, std::string_view message) {
    luaL_where(L, 1);
    lua_pushlstring(L, message.data(), message.size());
    lua_concat(L, 2);
    return lua_error(L);
}

namespace detail {

// A host function must leave its arguments plus its results. Called with 2 values and returning 1,
// it should end at 3; ending at 4 is reported as "left 4 values instead of 3", and the process
// aborts.
void LuaStackUnbalanced(lua_State* L, int before, int after, int results) {
    luaL_where(L, 1);
    const char* where = lua_tostring(L, -1);
    std::fprintf(stderr,
                 "Lua stack unbalanced in a host function called from %s(called with %d values, returned %d "
                 "results, left %d values instead of %d)\n",
                 where && *where ? where : "(no Lua position) ", before, results, after, before + results);
    std::fflush(stderr);
    std::abort();
}

// Throws instead of raising a Lua error, so C++ objects alive in the conversion are destroyed
// normally.
void LuaTypeMismatch(lua_State* L, int idx, const char* expected) {
    throw ReflectError(std::string("expected ") + expected + ", got " + Describe(L, idx));
}

}  // namespace detail
}  // namespace platform
