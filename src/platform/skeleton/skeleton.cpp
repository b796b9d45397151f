/*
 * Holds one posable instance of shared skeleton data and turns its local bone values into world
 * matrices. The constructor points bones and slots at their set-up records, which the shared
 * pointer keeps alive. Resets, skin changes and animations then write only local values, slot
 * state and draw order. World values go stale until UpdateWorldTransform runs again, so call it
 * after posing and before reading them.
 */
#include "platform/skeleton/skeleton.h"

#include <cmath>
#include <numbers>

namespace platform {

namespace {
constexpr float kDegRad = std::numbers::pi_v<float> / 180.0f;
}

// Takes the angle of the matrix's first column, the bone's x axis in world space. The result lies
// in -180..180, so a bone turned by 270 reads as -90.
float Bone::worldRotation() const {
    return std::atan2(c, a) / kDegRad;
}

// Scales about the centre, rotates, then offsets. With width 10, height 4, unit scale, x 1, y 0
// and rotation 90, the first corner goes from (-5, -2) to (3, -5).
void Attachment::UpdateRegionCorners() {
    float r = rotation * kDegRad, cs = std::cos(r), sn = std::sin(r);
    float hw = width * 0.5f * scaleX, hh = height * 0.5f * scaleY;
    const float local[4][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
    for (int i = 0; i < 4; ++i) {
        corners[i * 2] = x + local[i][0] * cs - local[i][1] * sn;
        corners[i * 2 + 1] = y + local[i][0] * sn + local[i][1] * cs;
    }
}

const Attachment* Skin::Find(int slot, std::string_view name) const {
    auto it = attachments.find(std::pair<int, std::string>(slot, std::string(name)));
    return it == attachments.end() ? nullptr : &it->second;
}

Skeleton::Skeleton(std::shared_ptr<const SkeletonData> data) : m_Data(std::move(data)) {
    m_Bones.resize(m_Data->bones.size());
    for (std::size_t i = 0; i < m_Bones.size(); ++i) {
        m_Bones[i].data = &m_Data->bones[i];
        const BoneData& d = m_Data->bones[i];
        m_Bones[i].parent = d.parent;
    }
    m_Slots.resize(m_Data->slots.size());
    for (std::size_t i = 0; i < m_Slots.size(); ++i) {
        m_Slots[i].data = &m_Data->slots[i];
        m_Slots[i].bone = m_Data->slots[i].bone;
    }
    // The skin must be chosen before the set-up pose, which resolves attachment names through it.
    m_Skin = m_Data->defaultSkin();
    SetToSetupPose();
    UpdateWorldTransform();
}

Bone* Skeleton::FindBone(std::string_view name) {
    int i = m_Data->FindBone(name);
    return i < 0 ? nullptr : &m_Bones[i];
}

Slot* Skeleton::FindSlot(std::string_view name) {
    int i = m_Data->FindSlot(name);
    return i < 0 ? nullptr : &m_Slots[i];
}

bool Skeleton::SetSkin(std::string_view name) {
    const Skin* s = m_Data->FindSkin(name);
    if (!s) return false;
    m_Skin = s;
    // Slots point at attachments of the previous skin, so they are resolved again; this also
    // discards changed colours and draw order.
    SetSlotsToSetupPose();
    return true;
}

// The current skin wins and the default skin fills its gaps; null when neither has the name.
const Attachment* Skeleton::GetAttachment(int slot, std::string_view name) const {
    if (name.empty()) return nullptr;
    if (m_Skin)
        if (const Attachment* a = m_Skin->Find(slot, name)) return a;
    const Skin* def = m_Data->defaultSkin();
    return def && def != m_Skin ? def->Find(slot, name) : nullptr;
}

// On false the slot keeps its attachment; an empty name hides the slot and counts as success.
bool Skeleton::SetAttachment(std::string_view slot, std::string_view name) {
    int i = m_Data->FindSlot(slot);
    if (i < 0) return false;
    if (name.empty()) {
        m_Slots[i].attachment = nullptr;
        return true;
    }
    const Attachment* a = GetAttachment(i, name);
    if (!a) return false;
    m_Slots[i].attachment = a;
    return true;
}

void Skeleton::SetToSetupPose() {
    SetBonesToSetupPose();
    SetSlotsToSetupPose();
}

void Skeleton::SetBonesToSetupPose() {
    const BoneData* setup = m_Data->bones.data();
    for (std::size_t i = 0; i < m_Bones.size(); ++i) {
        Bone& b = m_Bones[i];
        b.x = setup[i].x;
        b.y = setup[i].y;
        b.rotation = setup[i].rotation;
        b.scaleX = setup[i].scaleX;
        b.scaleY = setup[i].scaleY;
    }
}

void Skeleton::SetSlotsToSetupPose() {
    m_DrawOrder.resize(m_Slots.size());
    for (std::size_t i = 0; i < m_Slots.size(); ++i) {
        Slot& s = m_Slots[i];
        s.color = s.data->color;
        // Null, so nothing attached, when the set-up name is empty or found in neither skin.
        s.attachment = GetAttachment(static_cast<int>(i), s.data->attachment);
        m_DrawOrder[i] = static_cast<int>(i);
    }
}

// Two passes: the sines and cosines first, in a loop that holds nothing else (the library call clobbers
// every vector register, so a single pass spilled and reloaded the whole matrix around each call), then
// the parent-first products, which the compiler keeps in registers.
void Skeleton::UpdateWorldTransform() {
    const std::size_t n = m_Bones.size();
    m_Trig.resize(n * 2);
    float* trig = m_Trig.data();
    Bone* bones = m_Bones.data();
    for (std::size_t i = 0; i < n; ++i) {
        float r = bones[i].rotation * kDegRad;
        trig[2 * i] = std::cos(r);
        trig[2 * i + 1] = std::sin(r);
    }
    const float sx = scaleX, sy = scaleY, ox = x, oy = y;
    // A parent must have a lower index than its children, or they would be built from its matrix
    // of the previous call.
    for (std::size_t i = 0; i < n; ++i) {
        Bone& b = bones[i];
        const float cs = trig[2 * i], sn = trig[2 * i + 1];
        const float la = cs * b.scaleX, lb = -sn * b.scaleY, lc = sn * b.scaleX, ld = cs * b.scaleY;
        const float bx = b.x, by = b.y;
        // Skeleton scale multiplies whole rows, after the bone's rotation, and reaches children
        // through their parents. With sx -1, ox 10 and bx 3, worldX is 7.
        if (b.parent < 0) {
            b.a = la * sx;
            b.b = lb * sx;
            b.c = lc * sy;
            b.d = ld * sy;
            b.worldX = bx * sx + ox;
            b.worldY = by * sy + oy;
            continue;
        }
        const Bone& p = bones[b.parent];
        const float pa = p.a, pb = p.b, pc = p.c, pd = p.d, px = p.worldX, py = p.worldY;
        b.a = pa * la + pb * lc;
        b.b = pa * lb + pb * ld;
        b.c = pc * la + pd * lc;
        b.d = pc * lb + pd * ld;
        // For a parent at (10, 0) turned by 90 with unit scale, a child at local (5, 0) lands at
        // (10, 5).
        b.worldX = pa * bx + pb * by + px;
        b.worldY = pc * bx + pd * by + py;
    }
}

// Returns the stored index, which Skeleton uses to subscript its own bones, so it must match the
// position in the list. The first of duplicate names wins.
int SkeletonData::FindBone(std::string_view n) const {
    for (const auto& b : bones)
        if (b.name == n) return b.index;
    return -1;
}
int SkeletonData::FindSlot(std::string_view n) const {
    for (const auto& s : slots)
        if (s.name == n) return s.index;
    return -1;
}
const Skin* SkeletonData::FindSkin(std::string_view n) const {
    for (const auto& s : skins)
        if (s.name == n) return &s;
    return nullptr;
}
const EventData* SkeletonData::FindEvent(std::string_view n) const {
    for (const auto& e : events)
        if (e.name == n) return &e;
    return nullptr;
}
// The pointer refers into the vector and track entries keep it, so the list must not change while
// they play.
const Animation* SkeletonData::FindAnimation(std::string_view n) const {
    for (const auto& a : animations)
        if (a.name == n) return &a;
    return nullptr;
}

}  // namespace platform
