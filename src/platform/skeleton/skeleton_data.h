#pragma once
// Immutable skeleton data: the bone tree, slots, skins with their attachments, events and animations.
// Built by SkeletonJson (which validates it), shared by every Skeleton posed from it.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/color.h"
#include "platform/math/vector2.h"
#include "platform/skeleton/animation.h"

namespace platform {

struct BoneData {
    std::string name;
    int index = 0;
    int parent = -1;  // index into SkeletonData::bones; parents come before their children
    float length = 0.0f;
    float x = 0.0f, y = 0.0f;
    float rotation = 0.0f;  // degrees, counter-clockwise
    float scaleX = 1.0f, scaleY = 1.0f;
};

struct SlotData {
    std::string name;
    int index = 0;
    int bone = 0;
    Color color = Color::white();
    std::string attachment;  // set-up attachment name, empty for none
};

// A textured quad in its bone's space, or a mesh whose vertices are weighted over bones.
struct Attachment {
    enum class Type { Region, Mesh };
    Type type = Type::Region;
    int id = 0;  // index among all attachments of the data, for per-attachment tables
    std::string name;
    std::string region;  // the atlas entry drawn
    Color color = Color::white();
    // Region: offset transform and size in bone space.
    float x = 0.0f, y = 0.0f, rotation = 0.0f, scaleX = 1.0f, scaleY = 1.0f, width = 0.0f, height = 0.0f;
    // The quad's corners in bone space (bottom-left, bottom-right, top-right, top-left) as x, y pairs,
    // computed once from the offset transform.
    float corners[8] = {};
    void UpdateRegionCorners();
    // Mesh: per vertex its influences (bone, position in that bone's space, weight); an unweighted mesh has
    // one influence per vertex on the slot's bone. UVs are 0..1 inside the region.
    struct Influence {
        int bone = 0;
        float x = 0.0f, y = 0.0f, weight = 1.0f;
    };
    std::vector<std::vector<Influence>> vertices;
    std::vector<Vector2> uvs;
    std::vector<unsigned short> triangles;
};

struct Skin {
    std::string name;
    // (slot index, attachment name) -> attachment
    std::map<std::pair<int, std::string>, Attachment, std::less<>> attachments;
    const Attachment* Find(int slot, std::string_view name) const;
};

struct EventData {
    std::string name;
    std::string stringValue;
    int intValue = 0;
    float floatValue = 0.0f;
};

class SkeletonData {
public:
    std::string name;
    std::string atlas;  // sprite atlas sheet beside the skeleton file, empty when it has no region
    std::vector<BoneData> bones;
    std::vector<SlotData> slots;
    std::vector<Skin> skins;  // "default" first when present
    std::vector<EventData> events;
    std::vector<Animation> animations;
    int attachmentCount = 0;

    int FindBone(std::string_view name) const;
    int FindSlot(std::string_view name) const;
    const Skin* FindSkin(std::string_view name) const;
    const Skin* defaultSkin() const { return FindSkin("default"); }
    const EventData* FindEvent(std::string_view name) const;
    const Animation* FindAnimation(std::string_view name) const;
};

}  // namespace platform
