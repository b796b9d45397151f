#pragma once
// A skeleton file loaded as content: the validated skeleton data (docs/skeleton-format.md) and the sprite
// atlas it names, read with it. The names are what the shell asks for (actions by name).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/content/sprite_atlas.h"
#include "platform/core/object.h"
#include "platform/core/status.h"
#include "platform/skeleton/skeleton_data.h"

namespace platform {

class SkeletonDataAsset : public Object {
public:
    struct Animation {
        std::string name;
        float duration = 0.0f;
    };

    SkeletonDataAsset(std::string name, std::shared_ptr<const SkeletonData> data,
                      std::unique_ptr<SpriteAtlas> atlas = nullptr);
    ~SkeletonDataAsset() override;
    // Validates the document; errors name `file` and the faulty item. `regions` are the atlas entries
    // (null when the document names no atlas).
    static Result<std::unique_ptr<SkeletonDataAsset>> Parse(std::string_view json, std::string name,
                                                            const std::string& file,
                                                            const std::vector<std::string>* regions,
                                                            std::unique_ptr<SpriteAtlas> atlas);

    const std::shared_ptr<const SkeletonData>& skeletonData() const { return m_Data; }
    SpriteAtlas* atlas() const { return m_Atlas.get(); }
    const std::vector<std::string>& bones() const { return m_Bones; }
    const std::vector<std::string>& slots() const { return m_Slots; }
    const std::vector<std::string>& skins() const { return m_Skins; }
    const std::vector<Animation>& animations() const { return m_Animations; }
    const Animation* FindAnimation(std::string_view name) const;

private:
    std::shared_ptr<const SkeletonData> m_Data;
    std::unique_ptr<SpriteAtlas> m_Atlas;
    std::vector<std::string> m_Bones;
    std::vector<std::string> m_Slots;
    std::vector<std::string> m_Skins;
    std::vector<Animation> m_Animations;
};

}  // namespace platform
