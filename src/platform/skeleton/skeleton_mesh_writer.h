#pragma once
// Copies built skeleton triangles into a renderer's mesh (one part, or several parts joined).
#include <vector>

#include "platform/render/mesh.h"
#include "platform/skeleton/skeleton_mesh.h"

namespace platform {

void WriteMesh(const SkeletonMeshPart& part, Mesh& mesh);
void WriteMesh(const std::vector<SkeletonMeshPart>& parts, int count, Mesh& mesh);

}  // namespace platform
