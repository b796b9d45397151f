#pragma once
// An animation: timelines keyed in seconds that move bones (rotate, translate, scale), change slots (colour,
// attachment), reorder drawing and fire events. Applying it poses a Skeleton at a time, blended by alpha
// over what the skeleton already holds (alpha 1 replaces).
#include <string>
#include <vector>

#include "platform/math/color.h"
#include "platform/skeleton/curve.h"

namespace platform {

class Skeleton;
struct EventData;

// An event as fired: its data and the key's values.
struct SkeletonEvent {
    const EventData* data = nullptr;
    float time = 0.0f;
    std::string stringValue;
    int intValue = 0;
    float floatValue = 0.0f;
};

struct BoneTimeline {
    enum class Type { Rotate, Translate, Scale };
    struct Key {
        float time = 0.0f;
        float a = 0.0f, b = 0.0f;  // angle | x, y
        Curve curve;
    };
    Type type = Type::Rotate;
    int bone = 0;
    std::vector<Key> keys;
};

struct ColorTimeline {
    struct Key {
        float time = 0.0f;
        Color color;
        Curve curve;
    };
    int slot = 0;
    std::vector<Key> keys;
};

struct AttachmentTimeline {
    struct Key {
        float time = 0.0f;
        std::string name;  // empty hides the slot
    };
    int slot = 0;
    std::vector<Key> keys;
};

struct DrawOrderKey {
    float time = 0.0f;
    std::vector<int> order;  // slot indices in drawing order; empty restores the set-up order
};

struct EventKey {
    float time = 0.0f;
    int event = 0;
    std::string stringValue;
    int intValue = 0;
    float floatValue = 0.0f;
};

class Animation {
public:
    std::string name;
    float duration = 0.0f;
    std::vector<BoneTimeline> bones;
    std::vector<ColorTimeline> colors;
    std::vector<AttachmentTimeline> attachments;
    std::vector<DrawOrderKey> drawOrder;  // sorted by time
    std::vector<EventKey> events;         // sorted by time

    // Poses `skeleton` at `time` (seconds, already wrapped into 0..duration). Bone values blend by alpha
    // from the current pose; colours blend too; attachments and draw order switch when `discrete`.
    void Apply(Skeleton& skeleton, float time, float alpha, bool discrete) const;
    // Groups the bone timelines by kind (channels are independent, so the order of application does not
    // matter), which keeps the posing loop's branches predictable over a crowd.
    void SortTimelines();
};

}  // namespace platform
