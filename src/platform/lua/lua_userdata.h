#pragma once
// The userdata the binding makes and the checks every metamethod runs on its first argument.
#include <lua.hpp>

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/lua/lua_binding.h"
#include "platform/reflect/value.h"

namespace platform::lua_detail {

using TypeBinding = LuaBinding::TypeBinding;

struct ObjectBox {
    Ref<Object> ref;
    std::uint32_t methodLookups = 0;  // through its type's __index, until it has a metatable of its own
};

// The binding of our userdata at idx (its payload in `ud`), or null. `expected` is tried first.
const TypeBinding* UserdataBinding(lua_State* L, int idx, void** ud, const TypeBinding* expected = nullptr);

// Argument 1 of an instance metamethod, checked to be a userdata of that type: a script holding the
// metatable through the debug library could pass anything.
void* SelfPayload(lua_State* L, const TypeBinding& tb, std::string_view member);

// The live object behind argument 1; throws when it has been destroyed.
void* ObjectSelf(lua_State* L, const TypeBinding& tb, std::string_view member);

Value& ValueSelf(lua_State* L, const TypeBinding& tb, std::string_view member);

// The self pointer members of a value type take.
void* ValueSelfPointer(Value& v);

// The key at idx as error messages show it.
std::string KeyText(lua_State* L, int idx);

// Finalizers leave an empty object behind, so a second call (the debug library can make one) is harmless.
// Upvalue 1 is the metatable the finalizer belongs to: anything else passed in is left alone.
template <class T>
int Finalize(lua_State* L) {
    if (lua_type(L, 1) != LUA_TUSERDATA || !lua_getmetatable(L, 1)) return 0;
    const bool ours = lua_rawequal(L, -1, lua_upvalueindex(1));
    lua_pop(L, 1);
    if (!ours) return 0;
    auto* p = static_cast<T*>(lua_touserdata(L, 1));
    std::destroy_at(p);
    new (p) T();
    return 0;
}

template <class T>
void SetFinalizer(lua_State* L) {
    lua_pushvalue(L, -1);
    lua_pushcclosure(L, &Finalize<T>, 1);
    lua_setfield(L, -2, "__gc");
}

}  // namespace platform::lua_detail
