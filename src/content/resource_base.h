#pragma once
// The interface of the self-contained resource backends (the asset-bundle backend and the development
// placeholder). Its owner runs Load, calls OnUpdate once per frame, and runs Cleanup at the end.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lua/lua_delegates.h"
#include "platform/core/routine.h"

// file, the loaded object or none.
struct LuaHandleLoadAsset : platform::LuaFunction<void(const std::string&, platform::Object*)> {
    using LuaFunction::LuaFunction;
};
// file, the loaded objects or none.
struct LuaHandleLoadAssets
    : platform::LuaFunction<void(const std::string&, const std::optional<std::vector<platform::Object*>>&)> {
    using LuaFunction::LuaFunction;
};

class ResourceBase {
public:
    virtual ~ResourceBase() = default;
    virtual platform::Routine Load() = 0;
    virtual platform::Routine Cleanup() = 0;
    virtual void OnUpdate() = 0;
    // `type` names the expected asset type; the backends choose by the asset itself.
    virtual platform::Routine OnLoadAsset(std::string file, std::string type,
                                          LuaHandleLoadAsset callback) = 0;
    virtual platform::Routine OnLoadAsset(std::string file, LuaHandleLoadAssets callback) = 0;
    // The script's bytes, or none; `length` is their count (0 for none).
    virtual std::optional<std::vector<std::uint8_t>> OnLoadScript(const std::string& file, int& length) = 0;
};
