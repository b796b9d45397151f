// Posing from timelines. Each timeline finds the key interval holding the time by binary search and
// interpolates through the key's curve; before the first key a timeline leaves its target alone, after
// the last it holds the last value. Blending by alpha moves from whatever the skeleton holds towards the
// timeline's value, which is how a mix lays the next animation over the previous one.
#include "platform/skeleton/animation.h"

#include <algorithm>
#include <cmath>

#include "platform/skeleton/skeleton.h"

namespace platform {

namespace {

// Index of the last key at or before `time`, or -1.
template <class Keys>
int KeyAt(const Keys& keys, float time) {
    auto it = std::upper_bound(keys.begin(), keys.end(), time,
                               [](float t, const auto& key) { return t < key.time; });
    return static_cast<int>(it - keys.begin()) - 1;
}

// Fraction of the way from key i to key i+1 after the curve, 0 on the last key.
template <class Keys>
float Fraction(const Keys& keys, int i, float time) {
    if (i + 1 >= static_cast<int>(keys.size())) return 0.0f;
    float span = keys[i + 1].time - keys[i].time;
    float t = span > 0.0f ? (time - keys[i].time) / span : 1.0f;
    return keys[i].curve.Evaluate(t);
}

// Shortest signed difference between two angles in degrees.
float AngleDelta(float from, float to) {
    float d = to - from;
    if (d > -180.0f && d <= 180.0f) return d;  // the common case, without a division
    return d - 360.0f * std::floor((d + 180.0f) / 360.0f);
}

}  // namespace

void Animation::SortTimelines() {
    std::stable_sort(bones.begin(), bones.end(),
                     [](const BoneTimeline& a, const BoneTimeline& b) { return a.type < b.type; });
}

void Animation::Apply(Skeleton& skeleton, float time, float alpha, bool discrete) const {
    auto& bonesOut = skeleton.bones();
    const bool replace = alpha >= 1.0f;
    for (const BoneTimeline& tl : bones) {
        const auto& keys = tl.keys;
        const int count = static_cast<int>(keys.size());
        // Few keys per timeline: a forward scan beats a binary search and keeps the interval at hand.
        int i = -1;
        while (i + 1 < count && keys[i + 1].time <= time) ++i;
        if (i < 0) continue;
        const auto& k = keys[i];
        const auto& n = i + 1 < count ? keys[i + 1] : k;
        float f = &n == &k ? 0.0f : k.curve.Evaluate((time - k.time) / (n.time - k.time));
        Bone& bone = bonesOut[tl.bone];
        switch (tl.type) {
            case BoneTimeline::Type::Rotate: {
                // Keys are offsets from the set-up rotation; interpolate the shortest way between them.
                float v = bone.setupRotation + k.a + AngleDelta(k.a, n.a) * f;
                bone.rotation = replace ? v : bone.rotation + AngleDelta(bone.rotation, v) * alpha;
                break;
            }
            case BoneTimeline::Type::Translate: {
                float vx = bone.setupX + k.a + (n.a - k.a) * f;
                float vy = bone.setupY + k.b + (n.b - k.b) * f;
                bone.x = replace ? vx : bone.x + (vx - bone.x) * alpha;
                bone.y = replace ? vy : bone.y + (vy - bone.y) * alpha;
                break;
            }
            case BoneTimeline::Type::Scale: {
                // Keys multiply the set-up scale.
                float vx = bone.setupScaleX * (k.a + (n.a - k.a) * f);
                float vy = bone.setupScaleY * (k.b + (n.b - k.b) * f);
                bone.scaleX = replace ? vx : bone.scaleX + (vx - bone.scaleX) * alpha;
                bone.scaleY = replace ? vy : bone.scaleY + (vy - bone.scaleY) * alpha;
                break;
            }
        }
    }
    auto& slotsOut = skeleton.slots();
    for (const ColorTimeline& tl : colors) {
        int i = KeyAt(tl.keys, time);
        if (i < 0) continue;
        const auto& k = tl.keys[i];
        const auto& n = i + 1 < static_cast<int>(tl.keys.size()) ? tl.keys[i + 1] : k;
        Color v = Color::LerpUnclamped(k.color, n.color, Fraction(tl.keys, i, time));
        Slot& slot = slotsOut[tl.slot];
        slot.color = Color::LerpUnclamped(slot.color, v, alpha);
    }
    if (!discrete) return;
    for (const AttachmentTimeline& tl : attachments) {
        int i = KeyAt(tl.keys, time);
        if (i < 0) continue;
        slotsOut[tl.slot].attachment = skeleton.GetAttachment(tl.slot, tl.keys[i].name);
    }
    if (int i = KeyAt(drawOrder, time); i >= 0) {
        auto& order = skeleton.drawOrder();
        if (drawOrder[i].order.empty()) {
            for (std::size_t s = 0; s < order.size(); ++s) order[s] = static_cast<int>(s);
        } else {
            order = drawOrder[i].order;
        }
    }
}

}  // namespace platform
