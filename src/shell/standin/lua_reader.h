#pragma once
// Stand-in for `LuaReader` until the Lua host lands: the same name and the operation the start scene calls.
// LoadAsync() ends at once with no scripts. Delete this header and its .cpp when the real class arrives.
#include "platform/core/routine.h"

namespace shell_standin {

class LuaReader {
public:
    platform::Routine LoadAsync();
    bool loaded = false;
};

}  // namespace shell_standin

using shell_standin::LuaReader;
