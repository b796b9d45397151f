#pragma once
// The script-facing API as the registry describes it: Markdown for readers, annotation stubs for Lua
// editors (the "---@class" dialect language servers read).
#include <ostream>

namespace platform {

void WriteLuaApiMarkdown(std::ostream& out);
void WriteLuaStubs(std::ostream& out);

}  // namespace platform
