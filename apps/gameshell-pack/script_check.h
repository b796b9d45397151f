#pragma once
// Build-time check of a script: it must compile as Lua, or the build stops with the file and line.
#include <optional>
#include <string>
#include <string_view>

// The compiler's message ("Lua/main.lua:3: '=' expected near 'x'") when the script does not compile.
std::optional<std::string> LuaCompileError(const std::string& rel, std::string_view text);
