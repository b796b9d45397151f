#pragma once
// Switches a world-space skeleton between named separator configurations: each group splits the drawing
// at the slots whose names begin with its prefix and sorts the parts from its base order.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

namespace platform {
class SkeletonRenderer;
class SkeletonRenderSeparator;
}  // namespace platform

class SpineSkeletonSeparatorGroup : public platform::Behaviour {
public:
    struct GroupInfo {
        std::string name;
        std::string slotName;  // prefix of the separator slots' names
        std::int32_t sortingLayerID = 0;
        std::int32_t orderBase = 0;
        std::int32_t orderIncrement = 0;
    };

    SpineSkeletonSeparatorGroup() = default;
    SpineSkeletonSeparatorGroup& operator=(const SpineSkeletonSeparatorGroup& o);

    std::vector<GroupInfo> infos;

    bool SetActiveGroup(const std::string& name);
    platform::SkeletonRenderSeparator* separator() const;

    void Awake() override;

private:
    platform::Ref<platform::SkeletonRenderer> m_Renderer;
    platform::Ref<platform::SkeletonRenderSeparator> m_Separator;
};
