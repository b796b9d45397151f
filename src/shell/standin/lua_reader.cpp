/*
 * Sets a flag and ends without waiting for anything.
 */
#include "shell/standin/lua_reader.h"

namespace shell_standin {

platform::Routine LuaReader::LoadAsync() {
    loaded = true;
    co_return;
}

}  // namespace shell_standin
