#pragma once
// Skeletal-animation data in JSON: bones, slots, skins and animations by name. The animation runtime
// reads the full document; the names are what the shell asks for (actions by name).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/object.h"

namespace platform {

class SkeletonDataAsset : public Object {
public:
    struct Animation {
        std::string name;
        float duration = 0.0f;  // the latest key time of any timeline
    };

    explicit SkeletonDataAsset(std::string name) { SetName(std::move(name)); }
    static std::unique_ptr<SkeletonDataAsset> Parse(std::string_view json, std::string name,
                                                    std::string* error);

    const std::string& json() const { return m_Json; }
    const std::vector<std::string>& bones() const { return m_Bones; }
    const std::vector<std::string>& slots() const { return m_Slots; }
    const std::vector<std::string>& skins() const { return m_Skins; }
    const std::vector<Animation>& animations() const { return m_Animations; }
    const Animation* FindAnimation(std::string_view name) const;

private:
    std::string m_Json;
    std::vector<std::string> m_Bones;
    std::vector<std::string> m_Slots;
    std::vector<std::string> m_Skins;
    std::vector<Animation> m_Animations;
};

}  // namespace platform
