#pragma once
// The development placeholder backend: no assets (every load answers none one frame later), scripts read
// as plain files under "<app data>/Lua/".
#include "content/resource_base.h"
#include "platform/core/behaviour.h"

class ResourceEditor : public platform::Behaviour, public ResourceBase {
public:
    ResourceEditor& operator=(const ResourceEditor& o) {
        Behaviour::operator=(o);
        return *this;
    }

    platform::Routine Load() override;
    platform::Routine Cleanup() override;
    void OnUpdate() override {}
    platform::Routine OnLoadAsset(std::string file, std::string type, LuaHandleLoadAsset callback) override;
    platform::Routine OnLoadAsset(std::string file, LuaHandleLoadAssets callback) override;
    std::optional<std::vector<std::uint8_t>> OnLoadScript(const std::string& file, int& length) override;
};
