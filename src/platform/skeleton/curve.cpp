#include "platform/skeleton/curve.h"

#include <cmath>

namespace platform {

namespace {

float Cubic(float p1, float p2, float s) {
    // Bezier with end points 0 and 1.
    float u = 1.0f - s;
    return 3.0f * u * u * s * p1 + 3.0f * u * s * s * p2 + s * s * s;
}

}  // namespace

float Curve::EvaluateCurved(float t) const {
    if (t <= 0.0f) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    switch (type) {
        case Type::Linear:
            return t;
        case Type::Stepped:
            return 0.0f;
        case Type::Bezier:
            break;
    }
    // x(s) is monotonic because the control times are validated to lie in 0..1, so bisection always finds
    // the parameter; 24 halvings resolve it below float precision of the key interval.
    float lo = 0.0f, hi = 1.0f, s = t;
    for (int i = 0; i < 24; ++i) {
        s = 0.5f * (lo + hi);
        if (Cubic(cx1, cx2, s) < t)
            lo = s;
        else
            hi = s;
    }
    return Cubic(cy1, cy2, 0.5f * (lo + hi));
}

}  // namespace platform
