/*
 * Hands finished skeleton geometry to a render mesh, first joining several parts into one set of
 * buffers in part order.
 */
#include "platform/skeleton/skeleton_mesh_writer.h"

namespace platform {

void WriteMesh(const SkeletonMeshPart& part, Mesh& mesh) {
    mesh.SetVertices(part.vertices);
    mesh.SetUVs(part.uvs);
    mesh.SetColors(part.colors);
    mesh.SetTriangles(part.triangles);
}

void WriteMesh(const std::vector<SkeletonMeshPart>& parts, int count, Mesh& mesh) {
    // A single part needs no joined copy.
    if (count == 1) return WriteMesh(parts[0], mesh);
    SkeletonMeshPart all;
    for (int i = 0; i < count; ++i) {
        const SkeletonMeshPart& p = parts[i];
        // Each part's indices start at zero, so they shift by the vertices already joined: after
        // 4, index 2 becomes 6.
        auto base = static_cast<std::uint32_t>(all.vertices.size());
        all.vertices.insert(all.vertices.end(), p.vertices.begin(), p.vertices.end());
        all.uvs.insert(all.uvs.end(), p.uvs.begin(), p.uvs.end());
        all.colors.insert(all.colors.end(), p.colors.begin(), p.colors.end());
        for (std::uint32_t t : p.triangles) all.triangles.push_back(base + t);
    }
    WriteMesh(all, mesh);
}

}  // namespace platform
