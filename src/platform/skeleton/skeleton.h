#pragma once
// One posable instance of skeleton data: the bones' local pose and world transforms, the slots' colour and
// attachment, the drawing order, the skin and an overall tint. Bones are kept in data order, which puts
// every parent before its children, so one forward pass computes all world transforms.
#include <memory>
#include <string_view>
#include <vector>

#include "platform/math/color.h"
#include "platform/math/vector2.h"
#include "platform/skeleton/skeleton_data.h"

namespace platform {

struct Bone {
    const BoneData* data = nullptr;
    int parent = -1;
    // Local pose; the set-up values it starts from are the shared BoneData's, which a crowd of skeletons
    // keeps in cache once, so each bone stays small.
    float x = 0.0f, y = 0.0f, rotation = 0.0f, scaleX = 1.0f, scaleY = 1.0f;
    // World transform: [a b worldX; c d worldY].
    float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f, worldX = 0.0f, worldY = 0.0f;

    Vector2 LocalToWorld(float lx, float ly) const {
        return {a * lx + b * ly + worldX, c * lx + d * ly + worldY};
    }
    float worldRotation() const;  // degrees
};

struct Slot {
    const SlotData* data = nullptr;
    int bone = 0;
    Color color = Color::white();
    const Attachment* attachment = nullptr;
};

class Skeleton {
public:
    explicit Skeleton(std::shared_ptr<const SkeletonData> data);

    const SkeletonData& data() const { return *m_Data; }
    const std::shared_ptr<const SkeletonData>& sharedData() const { return m_Data; }
    std::vector<Bone>& bones() { return m_Bones; }
    const std::vector<Bone>& bones() const { return m_Bones; }
    std::vector<Slot>& slots() { return m_Slots; }
    const std::vector<Slot>& slots() const { return m_Slots; }
    std::vector<int>& drawOrder() { return m_DrawOrder; }
    const std::vector<int>& drawOrder() const { return m_DrawOrder; }

    Bone* FindBone(std::string_view name);
    Slot* FindSlot(std::string_view name);

    // The skin in use (the default skin's attachments serve where it has none); false for an unknown name.
    bool SetSkin(std::string_view name);
    const Skin* skin() const { return m_Skin; }
    const Attachment* GetAttachment(int slot, std::string_view name) const;
    // Empty name clears the slot; false when neither skin has such an attachment (the slot is unchanged).
    bool SetAttachment(std::string_view slot, std::string_view name);

    void SetToSetupPose();
    void SetBonesToSetupPose();
    void SetSlotsToSetupPose();
    void UpdateWorldTransform();

    // Whole-skeleton tint, multiplied into every slot colour when drawn.
    Color color = Color::white();
    float x = 0.0f, y = 0.0f;
    float scaleX = 1.0f, scaleY = 1.0f;  // -1 flips

private:
    std::shared_ptr<const SkeletonData> m_Data;
    std::vector<Bone> m_Bones;
    std::vector<Slot> m_Slots;
    std::vector<int> m_DrawOrder;
    std::vector<float> m_Trig;  // cos, sin per bone: scratch of UpdateWorldTransform
    const Skin* m_Skin = nullptr;
};

}  // namespace platform
