/*
 * Answers whether a target lies within a shape around a source position, without keeping any
 * state. The circle overloads reduce their arguments to two positions and a distance range; the
 * sector and triangle tests add the angle from the source's forward axis. Limits are inclusive,
 * and angles are in degrees.
 */
#include "map/input/range_check.h"

#include <cmath>

#include "platform/core/transform.h"
#include "platform/reflect/type_builder.h"

using platform::Transform;
using platform::Vector3;

namespace {
// Degrees per radian: multiply to get degrees, divide to get radians.
constexpr float kDeg = 57.29578f;
// If lo exceeds hi, nothing matches.
bool Between(float d, float lo, float hi) {
    return d >= lo && d <= hi;
}
}  // namespace

// Unsigned angle from 0 to 180 degrees: (1, 0, 0) and (1, 1, 0) give acos(0.7071) = 45.
float RangeCheck::Angle(const Vector3& from, const Vector3& to) {
    const float a = from.magnitude(), b = to.magnitude();
    // A vector of almost no length has no direction and would lead to a division by zero.
    // Returning 0 makes a target on the source's own position count as straight ahead.
    if (a < 0.00001f || b < 0.00001f) return 0.0f;
    const float c = Vector3::Dot(from, to) / (a * b);
    // Rounding can push the cosine slightly past 1 or -1, where acos would return NaN.
    return std::acos(std::fmax(-1.0f, std::fmin(1.0f, c))) * kDeg;
}

// The overloads without a minimum pass 0, turning the ring into a full disc.
bool RangeCheck::CircleRange(const Transform& s, const Transform& t, float max) {
    return CircleRange(s.position(), t.position(), 0.0f, max);
}
bool RangeCheck::CircleRange(const Transform& s, const Vector3& t, float max) {
    return CircleRange(s.position(), t, 0.0f, max);
}
bool RangeCheck::CircleRange(const Vector3& s, const Transform& t, float max) {
    return CircleRange(s, t.position(), 0.0f, max);
}
bool RangeCheck::CircleRange(const Vector3& s, const Vector3& t, float max) {
    return CircleRange(s, t, 0.0f, max);
}
bool RangeCheck::CircleRange(const Transform& s, const Transform& t, float min, float max) {
    return CircleRange(s.position(), t.position(), min, max);
}
bool RangeCheck::CircleRange(const Transform& s, const Vector3& t, float min, float max) {
    return CircleRange(s.position(), t, min, max);
}
bool RangeCheck::CircleRange(const Vector3& s, const Transform& t, float min, float max) {
    return CircleRange(s, t.position(), min, max);
}
// The other circle overloads end here. The distance includes z, so points apart in depth only are
// still apart.
bool RangeCheck::CircleRange(const Vector3& s, const Vector3& t, float min, float max) {
    return Between(Vector3::Distance(s, t), min, max);
}

bool RangeCheck::CurveRange(const Transform& s, const Vector3& t, float max, float maxAngle) {
    return CurveRange(s, t, 0.0f, max, maxAngle);
}
bool RangeCheck::CurveRange(const Transform& s, const Vector3& t, float min, float max, float maxAngle) {
    const Vector3 d = t - s.position();
    // maxAngle is the whole opening: 60 allows 30 degrees to either side of forward. The minimum
    // distance cuts out the part near the source.
    return Angle(s.forward(), d) <= maxAngle / 2.0f && Between(d.magnitude(), min, max);
}

// The box is centred on the source and aligned to the world's x and y axes; the source's rotation
// and any z difference play no part. With w = 4 the target may be up to 2 away in x.
bool RangeCheck::SquareRange(const Transform& s, const Vector3& t, float w, float h) {
    const Vector3 d = t - s.position();
    return std::fabs(d.x) <= w / 2.0f && std::fabs(d.y) <= h / 2.0f;
}

// The triangle has its tip at the source and two sides of length max, so its far edge is straight
// where the sector's is an arc.
bool RangeCheck::TriangleRange(const Transform& s, const Vector3& t, float max, float maxAngle) {
    const Vector3 d = t - s.position();
    const float angle = Angle(s.forward(), d);
    // Checked first: for openings below 180 degrees it keeps the cosine divisor below positive.
    if (angle > maxAngle / 2.0f) return false;
    // cos(half opening) * max is the height from tip to far edge; dividing by cos(angle) gives the
    // distance to that edge in the target's direction. With max 10 and opening 60 the limit is
    // 8.66 straight ahead, 9.22 at 20 degrees and 10 at 30.
    return d.magnitude() <= std::cos(maxAngle / 2.0f / kDeg) * max / std::cos(angle / kDeg);
}

void RegisterRangeCheckTypes() {
    using namespace platform;
    using R = RangeCheck;
    // CircleRange and CurveRange are overloaded, so each entry spells out its signature to select
    // one. The argument names follow the parameter order of that signature.
    Register<RangeCheck>("RangeCheck")
        .Static()
        .Doc("Geometric tests between positions: circle, ring, sector, square, triangle.")
        .StaticMethod("CircleRange",
                      Overload<bool(const Transform&, const Transform&, float)>(&R::CircleRange),
                      {"self", "target", "maxDistance"})
        .StaticMethod("CircleRange", Overload<bool(const Transform&, const Vector3&, float)>(&R::CircleRange),
                      {"self", "target", "maxDistance"})
        .StaticMethod("CircleRange", Overload<bool(const Vector3&, const Transform&, float)>(&R::CircleRange),
                      {"self", "target", "maxDistance"})
        .StaticMethod("CircleRange", Overload<bool(const Vector3&, const Vector3&, float)>(&R::CircleRange),
                      {"self", "target", "maxDistance"})
        .StaticMethod("CircleRange",
                      Overload<bool(const Transform&, const Transform&, float, float)>(&R::CircleRange),
                      {"self", "target", "minDistance", "maxDistance"})
        .StaticMethod("CircleRange",
                      Overload<bool(const Transform&, const Vector3&, float, float)>(&R::CircleRange),
                      {"self", "target", "minDistance", "maxDistance"})
        .StaticMethod("CircleRange",
                      Overload<bool(const Vector3&, const Transform&, float, float)>(&R::CircleRange),
                      {"self", "target", "minDistance", "maxDistance"})
        .StaticMethod("CircleRange",
                      Overload<bool(const Vector3&, const Vector3&, float, float)>(&R::CircleRange),
                      {"self", "target", "minDistance", "maxDistance"})
        .StaticMethod("CurveRange",
                      Overload<bool(const Transform&, const Vector3&, float, float)>(&R::CurveRange),
                      {"self", "target", "maxDistance", "maxAngle"})
        .StaticMethod("CurveRange",
                      Overload<bool(const Transform&, const Vector3&, float, float, float)>(&R::CurveRange),
                      {"self", "target", "minDistance", "maxDistance", "maxAngle"})
        .StaticMethod("SquareRange", &R::SquareRange, {"self", "target", "maxWidth", "maxHeight"})
        .StaticMethod("TriangleRange", &R::TriangleRange, {"self", "target", "maxDistance", "maxAngle"});
}
