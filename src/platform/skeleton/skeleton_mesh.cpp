// Vertices are written straight into the part's vectors (resized, not cleared to zero capacity), so a
// skeleton that draws the same attachments every frame allocates nothing after its first frame.
#include "platform/skeleton/skeleton_mesh.h"

namespace platform {

namespace {

Color32 ToColor32(const Color& c) {
    auto b = [](float v) {
        v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
        return static_cast<std::uint8_t>(v * 255.0f + 0.5f);
    };
    return Color32(b(c.r), b(c.g), b(c.b), b(c.a));
}
}  // namespace

void SkeletonMeshPart::Clear() {
    vertices.clear();
    uvs.clear();
    colors.clear();
    triangles.clear();
}

void SkeletonMesh::AppendSlot(const Skeleton& skeleton, const Slot& slot, float z, SkeletonMeshPart& into,
                              const Vector3& offset) const {
    const Attachment* a = slot.attachment;
    const Color& k = skeleton.color;
    Color tint(k.r * slot.color.r * a->color.r, k.g * slot.color.g * a->color.g,
               k.b * slot.color.b * a->color.b, k.a * slot.color.a * a->color.a);
    if (tint.a <= 0.0f) return;
    Color32 c32 = ToColor32(tint);
    Vector4 uv = a->id < static_cast<int>(regionUVs.size()) ? regionUVs[a->id] : Vector4(0, 0, 1, 1);
    auto base = static_cast<std::uint32_t>(into.vertices.size());
    const auto& bones = skeleton.bones();
    if (a->type == Attachment::Type::Region) {
        const Bone& bone = bones[slot.bone];
        const float uvs[8] = {uv.x, uv.y, uv.z, uv.y, uv.z, uv.w, uv.x, uv.w};
        into.vertices.resize(base + 4);
        into.uvs.resize(base + 4);
        into.colors.resize(base + 4, c32);
        for (int i = 0; i < 4; ++i) {
            float lx = a->corners[i * 2], ly = a->corners[i * 2 + 1];
            into.vertices[base + i] = {bone.a * lx + bone.b * ly + bone.worldX + offset.x,
                                       bone.c * lx + bone.d * ly + bone.worldY + offset.y, z + offset.z};
            into.uvs[base + i] = {uvs[i * 2], uvs[i * 2 + 1]};
            into.colors[base + i] = c32;
        }
        std::size_t t = into.triangles.size();
        into.triangles.resize(t + 6);
        const std::uint32_t quad[6] = {0, 1, 2, 2, 3, 0};
        for (int i = 0; i < 6; ++i) into.triangles[t + i] = base + quad[i];
        return;
    }
    for (std::size_t v = 0; v < a->vertices.size(); ++v) {
        float x = 0.0f, y = 0.0f;
        for (const Attachment::Influence& in : a->vertices[v]) {
            Vector2 p = bones[in.bone].LocalToWorld(in.x, in.y);
            x += p.x * in.weight;
            y += p.y * in.weight;
        }
        into.vertices.push_back({x + offset.x, y + offset.y, z + offset.z});
        const Vector2& t = a->uvs[v];
        into.uvs.push_back({uv.x + (uv.z - uv.x) * t.x, uv.y + (uv.w - uv.y) * t.y});
        into.colors.push_back(c32);
    }
    for (unsigned short t : a->triangles) into.triangles.push_back(base + t);
}

int SkeletonMesh::Build(const Skeleton& skeleton, std::vector<SkeletonMeshPart>& parts) const {
    int used = 0;
    auto next = [&](int drawIndex) -> SkeletonMeshPart& {
        if (used == static_cast<int>(parts.size())) parts.emplace_back();
        SkeletonMeshPart& p = parts[used++];
        p.Clear();
        p.firstDrawIndex = p.endDrawIndex = drawIndex;
        return p;
    };
    SkeletonMeshPart* part = &next(0);
    const auto& order = skeleton.drawOrder();
    for (int i = 0; i < static_cast<int>(order.size()); ++i) {
        int s = order[i];
        if (s < static_cast<int>(separators.size()) && separators[s] && i > 0) {
            part->endDrawIndex = i;
            part = &next(i);
        }
        const Slot& slot = skeleton.slots()[s];
        if (slot.attachment) AppendSlot(skeleton, slot, -zSpacing * i, *part, {});
    }
    part->endDrawIndex = static_cast<int>(order.size());
    return used;
}

void SkeletonMesh::Append(const Skeleton& skeleton, SkeletonMeshPart& into, const Vector3& offset) const {
    const auto& order = skeleton.drawOrder();
    for (int i = 0; i < static_cast<int>(order.size()); ++i) {
        const Slot& slot = skeleton.slots()[order[i]];
        if (slot.attachment) AppendSlot(skeleton, slot, -zSpacing * i, into, offset);
    }
}

}  // namespace platform
