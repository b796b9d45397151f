#pragma once
// Axis-aligned box as centre and half-size (extents).
#include "platform/math/vector3.h"

namespace platform {

struct Bounds {
    Vector3 center;
    Vector3 extents;

    Bounds() = default;
    // From centre and full size.
    Bounds(const Vector3& c, const Vector3& size) : center(c), extents(size * 0.5f) {}

    Vector3 size() const { return extents * 2.0f; }
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    void SetMinMax(const Vector3& lo, const Vector3& hi) {
        extents = (hi - lo) * 0.5f;
        center = lo + extents;
    }
    void Encapsulate(const Vector3& p) { SetMinMax(Vector3::Min(min(), p), Vector3::Max(max(), p)); }
};

}  // namespace platform
