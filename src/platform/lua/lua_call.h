#pragma once
// Calls from Lua into registered methods: arguments converted to Values, the overload chosen, the
// result pushed back.
#include <lua.hpp>

#include <span>
#include <string>
#include <vector>

#include "platform/lua/lua_arg_buffer.h"
#include "platform/lua/lua_binding.h"
#include "platform/reflect/type_info.h"

namespace platform::lua_detail {

using MethodBinding = LuaBinding::MethodBinding;

std::string Qualified(const MethodBinding& mb);

std::vector<const MethodInfo*> VisibleOnly(std::span<const MethodInfo* const> all);

void ConvertFor(lua_State* L, int first, int count, const MethodInfo* m, ArgBuffer& out);

int CallMethod(lua_State* L);

// Operators of value types come from static methods named after the metamethods. When no overload of
// this type fits, the other operand's type gets its turn (2 * v, q * v).
int OperatorMeta(lua_State* L);

}  // namespace platform::lua_detail
