#pragma once
// One configured action of a SpinePlayController: the animation it plays, where it moves the skeleton and
// how the drawing is sorted (split at a slot, or the whole object as one sorting group).
#include <cstdint>
#include <string>

#include "platform/math/vector3.h"

class CustomSpineAnimation {
public:
    std::string m_Name;
    std::string m_Animation;
    platform::Vector3 m_Offset;
    std::int32_t m_SortingLayerID = 0;
    std::int32_t m_SortingOrder = 0;
    bool m_Separator = false;
    std::string m_SlotName;

    const std::string& Name() const { return m_Name; }
    const std::string& Animation() const { return m_Animation; }
    const platform::Vector3& Offset() const { return m_Offset; }
    std::int32_t SortingLayerID() const { return m_SortingLayerID; }
    std::int32_t SortingOrder() const { return m_SortingOrder; }
    bool Separator() const { return m_Separator; }
    const std::string& SlotName() const { return m_SlotName; }
};
