/*
 * Provides 2D float arithmetic, lengths, angles and interpolation as small value operations.
 * Length-based work builds on sqrMagnitude, and the static functions return new vectors, leaving
 * their inputs alone. Conversions to and from Vector3 are both declared here, so the 3D header
 * needs no knowledge of this type.
 */
#pragma once
// 2D vector of floats.
#include <cmath>

#include "platform/math/mathf.h"
#include "platform/math/vector3.h"

namespace platform {

struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;

    // Length at or below which Normalize returns zero, which also keeps it from dividing by a zero
    // length.
    static constexpr float kNormalizeEpsilon = 0.00001f;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    // Drops z; being explicit, it cannot discard a component by an unnoticed conversion.
    constexpr explicit Vector2(const Vector3& v) : x(v.x), y(v.y) {}
    constexpr explicit operator Vector3() const { return {x, y, 0.0f}; }

    static constexpr Vector2 zero() { return {0, 0}; }
    static constexpr Vector2 one() { return {1, 1}; }
    static constexpr Vector2 up() { return {0, 1}; }
    static constexpr Vector2 down() { return {0, -1}; }
    static constexpr Vector2 left() { return {-1, 0}; }
    static constexpr Vector2 right() { return {1, 0}; }

    // Index 0 is x and any other value yields y; there is no range check.
    float& operator[](int i) { return i == 0 ? x : y; }
    float operator[](int i) const { return i == 0 ? x : y; }

    float sqrMagnitude() const { return x * x + y * y; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    Vector2 normalized() const { return Normalize(*this); }
    void Normalize() { *this = Normalize(*this); }
    void Set(float x_, float y_) { x = x_, y = y_; }

    static Vector2 Normalize(const Vector2& v) {
        float m = v.magnitude();
        return m > kNormalizeEpsilon ? Vector2(v.x / m, v.y / m) : zero();
    }
    static float Dot(const Vector2& a, const Vector2& b) { return a.x * b.x + a.y * b.y; }
    static float Distance(const Vector2& a, const Vector2& b) {
        return Vector2(a.x - b.x, a.y - b.y).magnitude();
    }
    static Vector2 Scale(const Vector2& a, const Vector2& b) { return {a.x * b.x, a.y * b.y}; }
    // Works per component, so the result may equal neither input: (1, 5) and (3, 2) give (1, 2).
    static Vector2 Min(const Vector2& a, const Vector2& b) {
        return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y)};
    }
    static Vector2 Max(const Vector2& a, const Vector2& b) {
        return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y)};
    }
    // Quarter turn counter-clockwise with the length kept: (1, 0) becomes (0, 1).
    static Vector2 Perpendicular(const Vector2& v) { return {-v.y, v.x}; }
    // t is not limited: values below 0 or above 1 extrapolate along the line through a and b.
    static Vector2 LerpUnclamped(const Vector2& a, const Vector2& b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }
    static Vector2 Lerp(const Vector2& a, const Vector2& b, float t) {
        return LerpUnclamped(a, b, Mathf::Clamp01(t));
    }
    // Steps along the straight line without passing the target: from (0, 0) towards (3, 4), a step
    // of 1 gives (0.6, 0.8) and a step of 5 or more gives the target. A negative step moves away
    // from it.
    static Vector2 MoveTowards(const Vector2& current, const Vector2& target, float maxDistanceDelta) {
        Vector2 d(target.x - current.x, target.y - current.y);
        float sq = d.sqrMagnitude();
        // The zero test must come before the division by m below. The sign test keeps a negative
        // step from passing as a long positive one once squared.
        if (sq == 0.0f || (maxDistanceDelta >= 0.0f && sq <= maxDistanceDelta * maxDistanceDelta))
            return target;
        float m = std::sqrt(sq);
        return {current.x + d.x / m * maxDistanceDelta, current.y + d.y / m * maxDistanceDelta};
    }
    static Vector2 ClampMagnitude(const Vector2& v, float maxLength) {
        float sq = v.sqrMagnitude();
        // Comparing squares spares the root for short vectors, and a zero vector returns here
        // before the division.
        if (sq <= maxLength * maxLength) return v;
        float f = maxLength / std::sqrt(sq);
        return {v.x * f, v.y * f};
    }
    // Expects a unit normal, since its length is not divided out. Direction (1, -1) on normal (0,
    // 1) has f = 2 and gives (1, 1).
    static Vector2 Reflect(const Vector2& dir, const Vector2& normal) {
        float f = -2.0f * Dot(normal, dir);
        return {f * normal.x + dir.x, f * normal.y + dir.y};
    }
    static float Angle(const Vector2& from, const Vector2& to) {
        float denom = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
        // A zero vector has no direction, so the angle is defined as 0 instead of dividing by
        // zero.
        if (denom < 1e-15f) return 0.0f;
        // Rounding can push the quotient just past 1 for parallel vectors, where acos would return
        // NaN; the clamp prevents that.
        return std::acos(Mathf::Clamp(Dot(from, to) / denom, -1.0f, 1.0f)) * Mathf::Rad2Deg;
    }
    // Positive when `to` is counter-clockwise from `from`.
    static float SignedAngle(const Vector2& from, const Vector2& to) {
        float a = Angle(from, to);
        // The 2D cross product supplies the sign: (1, 0) to (0, 1) is 90 and the reverse is -90.
        // Exactly opposite vectors have a cross product of 0 and give +180.
        return (from.x * to.y - from.y * to.x) < 0.0f ? -a : a;
    }

    Vector2 operator+(const Vector2& o) const { return {x + o.x, y + o.y}; }
    Vector2 operator-(const Vector2& o) const { return {x - o.x, y - o.y}; }
    Vector2 operator-() const { return {-x, -y}; }
    Vector2 operator*(float s) const { return {x * s, y * s}; }
    Vector2 operator*(const Vector2& o) const { return {x * o.x, y * o.y}; }
    Vector2 operator/(float s) const { return {x / s, y / s}; }
    Vector2 operator/(const Vector2& o) const { return {x / o.x, y / o.y}; }
    friend Vector2 operator*(float s, const Vector2& v) { return v * s; }
    Vector2& operator+=(const Vector2& o) { return *this = *this + o; }
    Vector2& operator-=(const Vector2& o) { return *this = *this - o; }
    Vector2& operator*=(float s) { return *this = *this * s; }
    Vector2& operator/=(float s) { return *this = *this / s; }
    // Squared form of a distance test at about 0.00001. Near matches count as equal, so equality
    // is not transitive: a may equal b and b equal c while a differs from c.
    bool operator==(const Vector2& o) const { return (*this - o).sqrMagnitude() < 9.99999944e-11f; }
    bool operator!=(const Vector2& o) const { return !(*this == o); }
};

}  // namespace platform
