#pragma once
// Frustum planes of a view-projection matrix and the box-against-planes test used to cull what a camera
// cannot see.
#include <array>

#include "platform/math/bounds.h"
#include "platform/math/matrix4x4.h"
#include "platform/math/plane.h"

namespace platform {

struct GeometryUtility {
    // Planes of the clip volume of `worldToProjection` (projection * world-to-camera, GL clip space), in
    // the order left, right, bottom, top, near, far; their normals point into the volume.
    static std::array<Plane, 6> CalculateFrustumPlanes(const Matrix4x4& worldToProjection);
    // Whether the box lies at least partly on the inner side of every plane. Conservative: a box near a
    // frustum corner may pass while lying just outside.
    static bool TestPlanesAABB(const std::array<Plane, 6>& planes, const Bounds& bounds);
};

}  // namespace platform
