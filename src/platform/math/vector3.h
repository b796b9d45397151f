/*
 * Provides the 3D float vector on which the other vector types and the geometry code build.
 * Products, lengths and angles are static functions over plain values, and most larger operations
 * reduce to Dot, sqrMagnitude or Cross. SmoothDamp is the one operation that carries state between
 * calls, and it keeps that state in a velocity owned by the caller.
 */
#pragma once
// 3D vector of floats; left-handed, y up, z forward.
#include <cmath>

#include "platform/math/mathf.h"

namespace platform {

struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    // Threshold used by Normalize; a length exactly equal to it still gives zero.
    static constexpr float kNormalizeEpsilon = 0.00001f;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    // Leaves z at 0, placing the point in the XY plane.
    constexpr Vector3(float x_, float y_) : x(x_), y(y_), z(0.0f) {}

    static constexpr Vector3 zero() { return {0, 0, 0}; }
    static constexpr Vector3 one() { return {1, 1, 1}; }
    static constexpr Vector3 up() { return {0, 1, 0}; }
    static constexpr Vector3 down() { return {0, -1, 0}; }
    static constexpr Vector3 left() { return {-1, 0, 0}; }
    static constexpr Vector3 right() { return {1, 0, 0}; }
    static constexpr Vector3 forward() { return {0, 0, 1}; }
    static constexpr Vector3 back() { return {0, 0, -1}; }

    // Index 0 is x, 1 is y and any other value yields z, without a range check.
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    float sqrMagnitude() const { return x * x + y * y + z * z; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    Vector3 normalized() const { return Normalize(*this); }
    void Normalize() { *this = Normalize(*this); }
    void Set(float x_, float y_, float z_) { x = x_, y = y_, z = z_; }

    // Vectors shorter than 0.00001 normalise to zero rather than to noise.
    static Vector3 Normalize(const Vector3& v) {
        float m = v.magnitude();
        return m > kNormalizeEpsilon ? Vector3(v.x / m, v.y / m, v.z / m) : zero();
    }
    static float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // Perpendicular to both inputs, with right cross up giving forward. Swapping the arguments
    // flips the sign, and parallel or zero inputs give zero.
    static Vector3 Cross(const Vector3& a, const Vector3& b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float Distance(const Vector3& a, const Vector3& b) {
        return Vector3(a.x - b.x, a.y - b.y, a.z - b.z).magnitude();
    }
    // Spares the square root; compare the result with a squared range, such as 25 for a distance
    // of 5.
    static float SqrDistance(const Vector3& a, const Vector3& b) {
        return Vector3(a.x - b.x, a.y - b.y, a.z - b.z).sqrMagnitude();
    }
    static Vector3 Scale(const Vector3& a, const Vector3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static Vector3 Min(const Vector3& a, const Vector3& b) {
        return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z)};
    }
    static Vector3 Max(const Vector3& a, const Vector3& b) {
        return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z)};
    }
    static Vector3 LerpUnclamped(const Vector3& a, const Vector3& b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    }
    // Clamps t to 0 to 1, so the result stays between a and b; LerpUnclamped does the arithmetic.
    static Vector3 Lerp(const Vector3& a, const Vector3& b, float t) {
        return LerpUnclamped(a, b, Mathf::Clamp01(t));
    }
    static Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistanceDelta) {
        Vector3 d(target.x - current.x, target.y - current.y, target.z - current.z);
        float sq = d.sqrMagnitude();
        // Covers both arrival within this step and a start already on the target, where the
        // division below would be 0 / 0. A negative step skips the arrival test and leads away
        // from the target.
        if (sq == 0.0f || (maxDistanceDelta >= 0.0f && sq <= maxDistanceDelta * maxDistanceDelta))
            return target;
        float m = std::sqrt(sq);
        return {current.x + d.x / m * maxDistanceDelta, current.y + d.y / m * maxDistanceDelta,
                current.z + d.z / m * maxDistanceDelta};
    }
    static Vector3 ClampMagnitude(const Vector3& v, float maxLength) {
        float sq = v.sqrMagnitude();
        // An infinite maxLength also returns here, which is how SmoothDamp without a speed limit
        // leaves its offset unchanged.
        if (sq <= maxLength * maxLength) return v;
        float f = maxLength / std::sqrt(sq);
        return {v.x * f, v.y * f, v.z * f};
    }
    // The part of v along onNormal, which need not be unit length because its squared length is
    // divided out: (3, 4, 0) onto (2, 0, 0) has d = 6 / 4 = 1.5 and gives (3, 0, 0).
    static Vector3 Project(const Vector3& v, const Vector3& onNormal) {
        float sq = Dot(onNormal, onNormal);
        // A near-zero normal has no direction to project on, so the result is zero.
        if (sq < Mathf::Epsilon) return zero();
        float d = Dot(v, onNormal) / sq;
        return {onNormal.x * d, onNormal.y * d, onNormal.z * d};
    }
    // Removes the part along the normal: (3, 4, 0) with normal (2, 0, 0) leaves (0, 4, 0). A zero
    // normal leaves v unchanged.
    static Vector3 ProjectOnPlane(const Vector3& v, const Vector3& planeNormal) {
        Vector3 p = Project(v, planeNormal);
        return {v.x - p.x, v.y - p.y, v.z - p.z};
    }
    // Unlike Project, this needs a unit normal; any other length scales the correction by its
    // square.
    static Vector3 Reflect(const Vector3& dir, const Vector3& normal) {
        float f = -2.0f * Dot(normal, dir);
        return {f * normal.x + dir.x, f * normal.y + dir.y, f * normal.z + dir.z};
    }
    // Unsigned angle in degrees between two directions.
    static float Angle(const Vector3& from, const Vector3& to) {
        // One root of the product gives both lengths multiplied, so neither input has to be
        // normalised.
        float denom = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
        if (denom < 1e-15f) return 0.0f;
        // Without the clamp, a quotient rounded slightly beyond 1 or -1 would make acos return
        // NaN.
        return std::acos(Mathf::Clamp(Dot(from, to) / denom, -1.0f, 1.0f)) * Mathf::Rad2Deg;
    }
    // The axis decides only the sign; the size is the full angle between the vectors, not one
    // measured in the plane around the axis. Forward to right about up is +90, and about down it
    // is -90. A zero dot product counts as positive.
    static float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis) {
        float a = Angle(from, to);
        return Dot(axis, Cross(from, to)) < 0.0f ? -a : a;
    }
    // Call once per step and pass the same currentVelocity variable each time, since it is both
    // read and updated. The target is taken by value because the implementation shifts its own
    // copy.
    static Vector3 SmoothDamp(const Vector3& current, Vector3 target, Vector3& currentVelocity,
                              float smoothTime, float maxSpeed, float deltaTime);
    static Vector3 SmoothDamp(const Vector3& current, const Vector3& target, Vector3& currentVelocity,
                              float smoothTime, float deltaTime) {
        return SmoothDamp(current, target, currentVelocity, smoothTime, Mathf::Infinity, deltaTime);
    }

    Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vector3 operator-() const { return {-x, -y, -z}; }
    Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    friend Vector3 operator*(float s, const Vector3& v) { return v * s; }
    // Built on the binary operator, whose result is complete before it is assigned, so v += v
    // doubles v correctly.
    Vector3& operator+=(const Vector3& o) { return *this = *this + o; }
    Vector3& operator-=(const Vector3& o) { return *this = *this - o; }
    Vector3& operator*=(float s) { return *this = *this * s; }
    Vector3& operator/=(float s) { return *this = *this / s; }
    // Equality is approximate (differences below 1e-5 in length), as scripts expect.
    bool operator==(const Vector3& o) const { return (*this - o).sqrMagnitude() < 9.99999944e-11f; }
    bool operator!=(const Vector3& o) const { return !(*this == o); }
};

}  // namespace platform
