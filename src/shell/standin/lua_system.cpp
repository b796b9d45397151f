/*
 * Treats holding a reader as having an environment, and records chunks as text.
 */
#include "shell/standin/lua_system.h"

#include <stdexcept>

namespace shell_standin {

void LuaSystem::Create(std::unique_ptr<LuaReader> reader) {
    if (m_Reader) throw std::runtime_error("LuaSystem.Create: the Lua environment already exists");
    // A null reader is replaced, so HasEnvironment is true after Create either way.
    m_Reader = reader ? std::move(reader) : std::make_unique<LuaReader>();
    ++createCount;
}

void LuaSystem::DoString(const std::string& chunk, const std::string& chunkName) {
    chunks.push_back(chunkName + ": " + chunk);
}

void LuaSystem::Close() {
    m_Reader.reset();
    ++closeCount;
}

}  // namespace shell_standin
