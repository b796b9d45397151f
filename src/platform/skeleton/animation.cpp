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
    m_Plan = Plan();
    std::vector<std::size_t> groupOf;  // per channel, as appended
    for (std::size_t t = 0; t < bones.size(); ++t) {
        const BoneTimeline& tl = bones[t];
        if (tl.keys.empty()) continue;
        auto sameTimes = [&](const Plan::Group& g) {
            if (g.type != tl.type || g.count != static_cast<int>(tl.keys.size())) return false;
            for (int i = 0; i < g.count; ++i)
                if (m_Plan.times[g.times + i] != tl.keys[i].time) return false;
            return true;
        };
        // Timelines are sorted by kind, so a matching group is among the last ones, of the current kind.
        std::size_t group = m_Plan.groups.size();
        for (std::size_t g = m_Plan.groups.size(); g-- > 0 && m_Plan.groups[g].type == tl.type;)
            if (sameTimes(m_Plan.groups[g])) group = g;
        if (group == m_Plan.groups.size()) {
            Plan::Group g;
            g.type = tl.type;
            g.times = static_cast<int>(m_Plan.times.size());
            g.count = static_cast<int>(tl.keys.size());
            for (std::size_t i = 0; i < tl.keys.size(); ++i) {
                m_Plan.times.push_back(tl.keys[i].time);
                float span = i + 1 < tl.keys.size() ? tl.keys[i + 1].time - tl.keys[i].time : 0.0f;
                m_Plan.inverseSpans.push_back(span > 0.0f ? 1.0f / span : 0.0f);
            }
            m_Plan.groups.push_back(g);
        }
        Plan::Channel c;
        c.bone = tl.bone;
        c.timeline = static_cast<int>(t);
        c.values = static_cast<int>(m_Plan.values.size());
        for (std::size_t i = 0; i < tl.keys.size(); ++i) {
            const auto& k = tl.keys[i];
            const auto& n = i + 1 < tl.keys.size() ? tl.keys[i + 1] : k;
            c.curved = c.curved || (k.curve.type != Curve::Type::Linear && &n != &k);
            float da = tl.type == BoneTimeline::Type::Rotate ? AngleDelta(k.a, n.a) : n.a - k.a;
            m_Plan.values.insert(m_Plan.values.end(), {k.a, da, k.b, n.b - k.b});
        }
        m_Plan.channels.push_back(c);
        groupOf.push_back(group);
        ++m_Plan.groups[group].size;
    }
    // Channels were appended in timeline order; lay them out group by group.
    std::vector<Plan::Channel> ordered;
    ordered.reserve(m_Plan.channels.size());
    for (std::size_t g = 0; g < m_Plan.groups.size(); ++g) {
        m_Plan.groups[g].first = static_cast<int>(ordered.size());
        for (std::size_t c = 0; c < m_Plan.channels.size(); ++c)
            if (groupOf[c] == g) ordered.push_back(m_Plan.channels[c]);
    }
    m_Plan.channels = std::move(ordered);
    m_Plan.timelines = bones.size();
}

namespace {

// One group's channels at key i with time fraction u (0 on the last key), of a fixed kind, replacing or
// blending: the posing loop without branches on either.
template <BoneTimeline::Type kType, bool kReplace, class Channel>
void ApplyChannels(const Channel* channels, int size, const float* values,
                   const std::vector<BoneTimeline>& tls, int i, float u, float alpha, Bone* bones,
                   const BoneData* setups) {
    for (int c = 0; c < size; ++c) {
        const Channel& ch = channels[c];
        const float* v = values + ch.values + 4 * i;
        float f = ch.curved ? tls[ch.timeline].keys[i].curve.Evaluate(u) : u;
        Bone& bone = bones[ch.bone];
        const BoneData& setup = setups[ch.bone];
        if constexpr (kType == BoneTimeline::Type::Rotate) {
            float r = setup.rotation + v[0] + v[1] * f;
            bone.rotation = kReplace ? r : bone.rotation + AngleDelta(bone.rotation, r) * alpha;
        } else if constexpr (kType == BoneTimeline::Type::Translate) {
            float vx = setup.x + v[0] + v[1] * f, vy = setup.y + v[2] + v[3] * f;
            bone.x = kReplace ? vx : bone.x + (vx - bone.x) * alpha;
            bone.y = kReplace ? vy : bone.y + (vy - bone.y) * alpha;
        } else {
            float vx = setup.scaleX * (v[0] + v[1] * f), vy = setup.scaleY * (v[2] + v[3] * f);
            bone.scaleX = kReplace ? vx : bone.scaleX + (vx - bone.scaleX) * alpha;
            bone.scaleY = kReplace ? vy : bone.scaleY + (vy - bone.scaleY) * alpha;
        }
    }
}

template <bool kReplace, class Channel>
void ApplyKind(BoneTimeline::Type type, const Channel* channels, int size, const float* values,
               const std::vector<BoneTimeline>& tls, int i, float u, float alpha, Bone* bones,
               const BoneData* setups) {
    switch (type) {
        case BoneTimeline::Type::Rotate:
            return ApplyChannels<BoneTimeline::Type::Rotate, kReplace>(channels, size, values, tls, i, u,
                                                                       alpha, bones, setups);
        case BoneTimeline::Type::Translate:
            return ApplyChannels<BoneTimeline::Type::Translate, kReplace>(channels, size, values, tls, i, u,
                                                                          alpha, bones, setups);
        case BoneTimeline::Type::Scale:
            return ApplyChannels<BoneTimeline::Type::Scale, kReplace>(channels, size, values, tls, i, u,
                                                                      alpha, bones, setups);
    }
}

}  // namespace

void Animation::ApplyPlanned(Skeleton& skeleton, float time, float alpha) const {
    Bone* out = skeleton.bones().data();
    const BoneData* setups = skeleton.data().bones.data();
    const bool replace = alpha >= 1.0f;
    for (const Plan::Group& g : m_Plan.groups) {
        const float* times = m_Plan.times.data() + g.times;
        int i = -1;
        while (i + 1 < g.count && times[i + 1] <= time) ++i;
        if (i < 0) continue;
        float u = i + 1 < g.count ? (time - times[i]) * m_Plan.inverseSpans[g.times + i] : 0.0f;
        u = u <= 0.0f ? 0.0f : (u >= 1.0f ? 1.0f : u);
        const Plan::Channel* channels = m_Plan.channels.data() + g.first;
        if (replace)
            ApplyKind<true>(g.type, channels, g.size, m_Plan.values.data(), bones, i, u, alpha, out, setups);
        else
            ApplyKind<false>(g.type, channels, g.size, m_Plan.values.data(), bones, i, u, alpha, out, setups);
    }
}

void Animation::Apply(Skeleton& skeleton, float time, float alpha, bool discrete) const {
    if (planned())
        ApplyPlanned(skeleton, time, alpha);
    else
        ApplyBones(skeleton, time, alpha);
    ApplySlots(skeleton, time, alpha, discrete);
}

void Animation::ApplyBones(Skeleton& skeleton, float time, float alpha) const {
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
        const BoneData& setup = skeleton.data().bones[tl.bone];
        switch (tl.type) {
            case BoneTimeline::Type::Rotate: {
                // Keys are offsets from the set-up rotation; interpolate the shortest way between them.
                float v = setup.rotation + k.a + AngleDelta(k.a, n.a) * f;
                bone.rotation = replace ? v : bone.rotation + AngleDelta(bone.rotation, v) * alpha;
                break;
            }
            case BoneTimeline::Type::Translate: {
                float vx = setup.x + k.a + (n.a - k.a) * f;
                float vy = setup.y + k.b + (n.b - k.b) * f;
                bone.x = replace ? vx : bone.x + (vx - bone.x) * alpha;
                bone.y = replace ? vy : bone.y + (vy - bone.y) * alpha;
                break;
            }
            case BoneTimeline::Type::Scale: {
                // Keys multiply the set-up scale.
                float vx = setup.scaleX * (k.a + (n.a - k.a) * f);
                float vy = setup.scaleY * (k.b + (n.b - k.b) * f);
                bone.scaleX = replace ? vx : bone.scaleX + (vx - bone.scaleX) * alpha;
                bone.scaleY = replace ? vy : bone.scaleY + (vy - bone.scaleY) * alpha;
                break;
            }
        }
    }
}

void Animation::ApplySlots(Skeleton& skeleton, float time, float alpha, bool discrete) const {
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
