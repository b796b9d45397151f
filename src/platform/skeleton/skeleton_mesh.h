#pragma once
// Turns a posed skeleton into triangles: every visible slot's attachment in drawing order, positions in
// the skeleton's space, texture coordinates from a per-attachment table, colours tinted by the skeleton,
// the slot and the attachment. Separator slots split the output into parts (the drawing "around" a slot):
// a separator slot starts a new part, so N separators in use give up to N + 1 parts.
#include <cstdint>
#include <vector>

#include "platform/math/color.h"
#include "platform/math/vector2.h"
#include "platform/math/vector3.h"
#include "platform/math/vector4.h"
#include "platform/skeleton/skeleton.h"

namespace platform {

struct SkeletonMeshPart {
    std::vector<Vector3> vertices;
    std::vector<Vector2> uvs;
    std::vector<Color32> colors;
    std::vector<std::uint32_t> triangles;
    int firstDrawIndex = 0;  // positions in the draw order this part covers
    int endDrawIndex = 0;
    void Clear();
};

class SkeletonMesh {
public:
    // UV rectangle (u0, v0, u1, v1) per attachment id; missing entries map to the whole texture.
    std::vector<Vector4> regionUVs;
    // Per slot index: whether the slot starts a new part.
    std::vector<bool> separators;
    // z step between consecutive attachments (0 keeps them flat).
    float zSpacing = 0.0f;

    // Rewrites `parts` (reusing their buffers) and returns how many are in use.
    int Build(const Skeleton& skeleton, std::vector<SkeletonMeshPart>& parts) const;
    // Appends every visible attachment to one part, as a batch of many skeletons does; `offset` moves
    // the vertices.
    void Append(const Skeleton& skeleton, SkeletonMeshPart& into, const Vector3& offset = {}) const;

private:
    // Appends the attachments at draw positions [first, end) to `into`.
    void AppendRange(const Skeleton& skeleton, int first, int end, SkeletonMeshPart& into,
                     const Vector3& offset) const;
};

}  // namespace platform
