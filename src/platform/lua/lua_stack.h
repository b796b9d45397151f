#pragma once
// Moving values between the Lua stack and the host: the registry's Value in both directions, and typed
// push / read helpers that take the short way for plain types.
//
// Lua to host (untyped): nil, boolean, integer, float, string; engine objects as weak object references;
// vectors, colours and other value types as copies; a function as a Callable (the same Lua function gives
// the same Callable while it is cached); a table or any other value as a LuaRef script value (by reference).
// When a parameter type asks for a List or a Map, a table is copied instead.
#include <lua.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/reflect/convert.h"

namespace platform {

class Object;
class LuaEnv;
class LuaRef;

// Restores the stack top on scope exit.
class LuaStackGuard {
public:
    explicit LuaStackGuard(lua_State* L) : m_L(L), m_Top(lua_gettop(L)) {}
    ~LuaStackGuard() { lua_settop(m_L, m_Top); }
    LuaStackGuard(const LuaStackGuard&) = delete;
    LuaStackGuard& operator=(const LuaStackGuard&) = delete;

private:
    lua_State* m_L;
    int m_Top;
};

// The environment a state (or one of its coroutines) belongs to; null for a state no LuaEnv made.
LuaEnv* LuaEnvOf(lua_State* L);

Value LuaToValue(lua_State* L, int idx);
Value LuaToValue(lua_State* L, int idx, const TypeRef& type);
// Deep copy of the table at idx: a sequence 1..n gives a List, anything else a Map with string keys
// (numbers written as text, other keys skipped); nested tables are copied, a cycle gives nil.
Value LuaTableToValue(lua_State* L, int idx);
// Nil for nil, destroyed objects and values with no Lua form; C++ errors are thrown as ReflectError.
void LuaPushValue(lua_State* L, const Value& v);

// Engine objects travel as userdata over a weak handle; null or destroyed pushes nil.
void LuaPushObject(lua_State* L, Object* object);
// The object, or null when the value is nil, not an engine object, or destroyed.
Object* LuaToObject(lua_State* L, int idx);
// True for nil and for an engine object that has been destroyed (the script-side IsNull).
bool LuaIsNull(lua_State* L, int idx);

// Empty unless the value is a function. A host Callable is pushed as a function calling it; a Lua-backed
// one as its own function.
Callable LuaToCallable(lua_State* L, int idx);
void LuaPushCallable(lua_State* L, const Callable& c);
// A LuaRef of this environment pushes its value; anything else pushes nil.
void LuaPushScript(lua_State* L, const ScriptRef* s);
// Null for nil; a LuaRef (LuaTable for tables) otherwise.
std::shared_ptr<ScriptRef> LuaToScript(lua_State* L, int idx);

namespace detail {
[[noreturn]] void LuaTypeMismatch(lua_State* L, int idx, const char* expected);
}  // namespace detail

template <class T>
void LuaPush(lua_State* L, const T& v) {
    using D = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<D, bool>) {
        lua_pushboolean(L, v ? 1 : 0);
    } else if constexpr (std::is_enum_v<D>) {
        lua_pushinteger(L, static_cast<lua_Integer>(v));
    } else if constexpr (std::is_integral_v<D>) {
        lua_pushinteger(L, static_cast<lua_Integer>(v));
    } else if constexpr (std::is_floating_point_v<D>) {
        lua_pushnumber(L, static_cast<lua_Number>(v));
    } else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view>) {
        lua_pushlstring(L, v.data(), v.size());
    } else if constexpr (std::is_same_v<D, const char*> || std::is_same_v<D, char*>) {
        if (v)
            lua_pushstring(L, v);
        else
            lua_pushnil(L);
    } else if constexpr (std::is_same_v<D, std::nullptr_t>) {
        lua_pushnil(L);
    } else if constexpr (std::is_same_v<D, Value>) {
        LuaPushValue(L, v);
    } else if constexpr (detail::ObjectPointer<D>) {
        LuaPushObject(L, const_cast<Object*>(static_cast<const Object*>(v)));
    } else if constexpr (detail::IsRef<D>::value) {
        LuaPushObject(L, v.Get());
    } else if constexpr (detail::ScriptRefPointer<D>) {
        if constexpr (std::is_base_of_v<LuaRef, typename D::element_type>) {
            // Known to be ours: no type test on the way (the per-frame `self` of behaviours).
            if (v)
                v->Push(L);
            else
                lua_pushnil(L);
        } else {
            LuaPushScript(L, v.get());
        }
    } else if constexpr (std::is_same_v<D, Callable>) {
        LuaPushCallable(L, v);
    } else if constexpr (detail::DelegateType<D>) {
        LuaPushCallable(L, static_cast<const DelegateBase&>(v).callable);
    } else {
        LuaPushValue(L, ToValue(v));
    }
}

// Reads the value at idx as T. Mismatches throw ReflectError ("expected float, got string").
template <class T>
T LuaTo(lua_State* L, int idx) {
    using D = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<D, bool>) {
        return lua_toboolean(L, idx) != 0;
    } else if constexpr (std::is_floating_point_v<D>) {
        int isNumber = 0;
        lua_Number n = lua_tonumberx(L, idx, &isNumber);
        if (!isNumber) detail::LuaTypeMismatch(L, idx, "float");
        return static_cast<D>(n);
    } else if constexpr (std::is_integral_v<D> || std::is_enum_v<D>) {
        if (lua_isinteger(L, idx)) {
            lua_Integer i = lua_tointeger(L, idx);
            if constexpr (std::is_integral_v<D>) {
                if (TypeOf<D>()->minInt <= i && i <= TypeOf<D>()->maxInt) return static_cast<D>(i);
            } else {
                return static_cast<D>(i);
            }
        }
        return FromValue<D>(LuaToValue(L, idx));
    } else if constexpr (std::is_same_v<D, std::string>) {
        if (lua_type(L, idx) == LUA_TSTRING) {
            std::size_t n = 0;
            const char* s = lua_tolstring(L, idx, &n);
            return std::string(s, n);
        }
        if (lua_isnoneornil(L, idx)) return std::string();
        detail::LuaTypeMismatch(L, idx, "string");
    } else if constexpr (std::is_same_v<D, Value>) {
        return LuaToValue(L, idx);
    } else if constexpr (detail::ObjectPointer<D>) {
        using O = std::remove_cv_t<std::remove_pointer_t<D>>;
        if (lua_isnoneornil(L, idx)) return nullptr;
        Object* o = LuaToObject(L, idx);
        if (!o) {
            if (LuaIsNull(L, idx)) return nullptr;
            detail::LuaTypeMismatch(L, idx, "object");
        }
        auto* t = dynamic_cast<O*>(o);
        if (!t) detail::LuaTypeMismatch(L, idx, TypeOf<D>()->Name().c_str());
        return t;
    } else if constexpr (detail::IsRef<D>::value) {
        return D(LuaTo<typename detail::IsRef<D>::Element*>(L, idx));
    } else if constexpr (std::is_same_v<D, Callable>) {
        return LuaToCallable(L, idx);
    } else if constexpr (detail::DelegateType<D>) {
        D d{};
        static_cast<DelegateBase&>(d).callable = LuaToCallable(L, idx);
        return d;
    } else if constexpr (std::is_same_v<D, std::shared_ptr<ScriptRef>>) {
        return LuaToScript(L, idx);
    } else if constexpr (detail::ScriptRefPointer<D>) {
        return std::dynamic_pointer_cast<typename D::element_type>(LuaToScript(L, idx));
    } else {
        return FromValue<D>(LuaToValue(L, idx, *TypeOf<D>()));
    }
}

}  // namespace platform
