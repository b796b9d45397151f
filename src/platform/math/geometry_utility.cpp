#include "platform/math/geometry_utility.h"

#include <cmath>

namespace platform {

namespace {

Plane FromRow(const Vector4& r) {
    Plane p;
    const Vector3 n{r.x, r.y, r.z};
    const float length = n.magnitude();
    if (length <= 0.0f) return p;
    p.normal = n * (1.0f / length);
    p.distance = r.w / length;
    return p;
}

}  // namespace

std::array<Plane, 6> GeometryUtility::CalculateFrustumPlanes(const Matrix4x4& m) {
    // Gribb/Hartmann: -w <= x, y, z <= w in clip space.
    const Vector4 r0 = m.GetRow(0), r1 = m.GetRow(1), r2 = m.GetRow(2), r3 = m.GetRow(3);
    return {FromRow(r3 + r0), FromRow(r3 - r0), FromRow(r3 + r1),
            FromRow(r3 - r1), FromRow(r3 + r2), FromRow(r3 - r2)};
}

bool GeometryUtility::TestPlanesAABB(const std::array<Plane, 6>& planes, const Bounds& b) {
    for (const Plane& p : planes) {
        // The corner furthest along the normal: when even it is outside, the whole box is.
        const float reach = b.extents.x * std::fabs(p.normal.x) + b.extents.y * std::fabs(p.normal.y) +
                            b.extents.z * std::fabs(p.normal.z);
        if (p.GetDistanceToPoint(b.center) + reach < 0.0f) return false;
    }
    return true;
}

}  // namespace platform
