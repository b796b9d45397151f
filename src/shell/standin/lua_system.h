#pragma once
// Stand-in for `LuaSystem` until the Lua host lands: the same name and the operations the start-up flow and
// the recovery path call. It keeps the reader and records the chunks it was asked to run; there is no Lua
// environment. Delete this header and its .cpp when the real class arrives.
#include <memory>
#include <string>
#include <vector>

#include "shell/singleton.h"
#include "shell/standin/lua_reader.h"

namespace shell_standin {

class LuaSystem : public Singleton<LuaSystem> {
public:
    // Takes the reader; throws when an environment already exists, as the real one does.
    void Create(std::unique_ptr<LuaReader> reader);
    // Runs a chunk in the environment (here: records it).
    void DoString(const std::string& chunk, const std::string& chunkName = "chunk");
    // Disposes the environment.
    void Close();

    bool HasEnvironment() const { return m_Reader != nullptr; }
    std::vector<std::string> chunks;
    int createCount = 0;
    int closeCount = 0;

private:
    std::unique_ptr<LuaReader> m_Reader;
};

}  // namespace shell_standin

using shell_standin::LuaSystem;
