#pragma once
// The script face of the type registry: the global CS, its namespaces, class tables and enum tables.
#include <lua.hpp>

namespace platform::lua_detail {

// __index of the global CS: CS.<Type>, CS.<Enum> and namespaces, made on first use and cached.
int CsIndex(lua_State* L);

}  // namespace platform::lua_detail
