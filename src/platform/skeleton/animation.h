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
    // matter) and builds the posing plan: timelines of one kind keyed at the same times share one key
    // search per Apply, and each key keeps its step to the next. Call again after changing `bones`; until
    // then (or without a call) Apply takes the plain path, which gives the same pose.
    void SortTimelines();
    bool planned() const { return m_Plan.timelines == bones.size() && !m_Plan.groups.empty(); }

private:
    struct Plan {
        // Timelines of one kind sharing key times: `count` times at `times`, channels [first, first+size).
        struct Group {
            BoneTimeline::Type type = BoneTimeline::Type::Rotate;
            int times = 0, count = 0, first = 0, size = 0;
        };
        // One timeline: per key a, step of a to the next key, b, step of b, at `values`.
        struct Channel {
            int bone = 0, timeline = 0, values = 0;
            bool curved = false;  // some key is not linear: ask its curve
        };
        std::vector<Group> groups;
        std::vector<Channel> channels;
        std::vector<float> times, inverseSpans, values;
        std::size_t timelines = static_cast<std::size_t>(-1);
    };
    void ApplyBones(Skeleton& skeleton, float time, float alpha) const;
    void ApplyPlanned(Skeleton& skeleton, float time, float alpha) const;
    void ApplySlots(Skeleton& skeleton, float time, float alpha, bool discrete) const;
    Plan m_Plan;
};

}  // namespace platform
