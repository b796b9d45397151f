// Vertices are written straight into the part's vectors (resized, not cleared to zero capacity), so a
// skeleton that draws the same attachments every frame allocates nothing after its first frame.
#include "platform/skeleton/skeleton_mesh.h"

namespace platform {

namespace {

// Clamps each channel to 0..1 before scaling, because a tint product outside that range would not
// fit a byte. Adding 0.5 makes the cast round to nearest: 0.5 gives 127.5 + 0.5 = 128.
Color32 ToColor32(const Color& c) {
    auto b = [](float v) {
        v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
        return static_cast<std::uint8_t>(v * 255.0f + 0.5f);
    };
    return Color32(b(c.r), b(c.g), b(c.b), b(c.a));
}
}  // namespace

// Keeps the vectors' capacity for the next build and leaves the draw range alone, which Build sets
// itself.
void SkeletonMeshPart::Clear() {
    vertices.clear();
    uvs.clear();
    colors.clear();
    triangles.clear();
}

void SkeletonMesh::AppendRange(const Skeleton& skeleton, int first, int end, SkeletonMeshPart& into,
                               const Vector3& offset) const {
    const auto& order = skeleton.drawOrder();
    const auto& slots = skeleton.slots();
    const auto& bones = skeleton.bones();
    // Room for every attachment in the range first, then plain stores: growing four vectors per slot
    // (a capacity check and a fill each) cost more than writing the vertices.
    std::size_t vertexRoom = 0, indexRoom = 0;
    // This pass counts an upper bound, since tints are not looked at yet. A region takes 4
    // vertices and 6 indices, and a mesh takes its own counts.
    for (int i = first; i < end; ++i) {
        const Attachment* a = slots[order[i]].attachment;
        if (!a) continue;
        bool region = a->type == Attachment::Type::Region;
        vertexRoom += region ? 4 : a->vertices.size();
        indexRoom += region ? 6 : a->triangles.size();
    }
    // Writing starts behind what `into` already holds, so several skeletons can share one part.
    // The raw pointers below are taken after the resizes, which may move the storage.
    std::size_t v = into.vertices.size(), t = into.triangles.size();
    into.vertices.resize(v + vertexRoom);
    into.uvs.resize(v + vertexRoom);
    into.colors.resize(v + vertexRoom);
    into.triangles.resize(t + indexRoom);
    Vector3* vertices = into.vertices.data();
    Vector2* uvs = into.uvs.data();
    Color32* colors = into.colors.data();
    std::uint32_t* triangles = into.triangles.data();
    const Color& k = skeleton.color;
    for (int i = first; i < end; ++i) {
        const Slot& slot = slots[order[i]];
        const Attachment* a = slot.attachment;
        if (!a) continue;
        Color tint(k.r * slot.color.r * a->color.r, k.g * slot.color.g * a->color.g,
                   k.b * slot.color.b * a->color.b, k.a * slot.color.a * a->color.a);
        // Skipped before v and t advance, so a hidden attachment leaves no gap in the output.
        if (tint.a <= 0.0f) continue;
        const Color32 c32 = ToColor32(tint);
        const Vector4 uv =
            a->id < static_cast<int>(regionUVs.size()) ? regionUVs[a->id] : Vector4(0, 0, 1, 1);
        // Depth follows the draw position, not the number of visible attachments, so hiding one
        // does not shift the others and later parts continue the same steps. With zSpacing 0.1,
        // position 3 lies at offset.z - 0.3.
        const float z = -zSpacing * i + offset.z;
        // Attachment indices count from its own first vertex. After 8 earlier vertices, a region's
        // triangles become 8, 9, 10 and 10, 11, 8.
        const auto base = static_cast<std::uint32_t>(v);
        if (a->type == Attachment::Type::Region) {
            const Bone& bone = bones[slot.bone];
            // Runs round the rectangle in the order of a->corners; both must agree or the image is
            // twisted.
            const float corner[8] = {uv.x, uv.y, uv.z, uv.y, uv.z, uv.w, uv.x, uv.w};
            for (int c = 0; c < 4; ++c, ++v) {
                float lx = a->corners[c * 2], ly = a->corners[c * 2 + 1];
                vertices[v] = {bone.a * lx + bone.b * ly + bone.worldX + offset.x,
                               bone.c * lx + bone.d * ly + bone.worldY + offset.y, z};
                uvs[v] = {corner[c * 2], corner[c * 2 + 1]};
                colors[v] = c32;
            }
            for (std::uint32_t q : {0u, 1u, 2u, 2u, 3u, 0u}) triangles[t++] = base + q;
            continue;
        }
        // Each vertex is the weighted sum of its position under every influencing bone: x = 10 at
        // weight 0.75 and x = 20 at 0.25 give 12.5. Weights are not normalised here, so a sum
        // other than 1 scales the vertex about the origin.
        for (std::size_t m = 0; m < a->vertices.size(); ++m, ++v) {
            float x = 0.0f, y = 0.0f;
            for (const Attachment::Influence& in : a->vertices[m]) {
                Vector2 p = bones[in.bone].LocalToWorld(in.x, in.y);
                x += p.x * in.weight;
                y += p.y * in.weight;
            }
            vertices[v] = {x + offset.x, y + offset.y, z};
            const Vector2& tc = a->uvs[m];
            // Mesh coordinates are relative to the region: with u from 0.5 to 0.75, a tc.x of 0.4
            // lands at 0.6.
            uvs[v] = {uv.x + (uv.z - uv.x) * tc.x, uv.y + (uv.w - uv.y) * tc.y};
            colors[v] = c32;
        }
        for (unsigned short tri : a->triangles) triangles[t++] = base + tri;
    }
    // Hidden (fully transparent) attachments took room they did not use.
    into.vertices.resize(v);
    into.uvs.resize(v);
    into.colors.resize(v);
    into.triangles.resize(t);
}

// Entries past the returned count are leftovers of an earlier build and must not be drawn.
int SkeletonMesh::Build(const Skeleton& skeleton, std::vector<SkeletonMeshPart>& parts) const {
    int used = 0;
    // emplace_back may move the parts, so a pointer from an earlier call is stale after this one.
    // The loop below therefore fills the current part before asking for the next.
    auto next = [&](int drawIndex) -> SkeletonMeshPart& {
        if (used == static_cast<int>(parts.size())) parts.emplace_back();
        SkeletonMeshPart& p = parts[used++];
        p.Clear();
        p.firstDrawIndex = p.endDrawIndex = drawIndex;
        return p;
    };
    SkeletonMeshPart* part = &next(0);
    const auto& order = skeleton.drawOrder();
    const int count = static_cast<int>(order.size());
    // Starts at 1 because a separator drawn first has nothing before it to split off. For order
    // {4, 2, 0, 3} with slot 0 flagged, the parts cover [0, 2) and [2, 4).
    for (int i = 1; i < count; ++i) {
        int s = order[i];
        if (s < static_cast<int>(separators.size()) && separators[s]) {
            part->endDrawIndex = i;
            AppendRange(skeleton, part->firstDrawIndex, i, *part, {});
            part = &next(i);
        }
    }
    // The last part takes the rest; an empty draw order still yields one empty part.
    part->endDrawIndex = count;
    AppendRange(skeleton, part->firstDrawIndex, count, *part, {});
    return used;
}

void SkeletonMesh::Append(const Skeleton& skeleton, SkeletonMeshPart& into, const Vector3& offset) const {
    AppendRange(skeleton, 0, static_cast<int>(skeleton.drawOrder().size()), into, offset);
}

}  // namespace platform
