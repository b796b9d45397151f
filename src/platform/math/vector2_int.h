/*
 * Provides exact integer 2D arithmetic, with lengths returned as floats. It converts implicitly to
 * the float vector, while the way back must name a rounding rule through FloorToInt, CeilToInt or
 * RoundToInt. Unlike the float type, equality is exact.
 */
#pragma once
// 2D vector of integers (grid cells, pixel sizes).
#include <cmath>

#include "platform/math/mathf.h"
#include "platform/math/vector2.h"

namespace platform {

struct Vector2Int {
    int x = 0;
    int y = 0;

    constexpr Vector2Int() = default;
    constexpr Vector2Int(int x_, int y_) : x(x_), y(y_) {}
    // Implicit, so integer vectors can be passed where a Vector2 is expected. Floats hold integers
    // exactly up to 16777216; larger components may be rounded.
    constexpr operator Vector2() const { return {static_cast<float>(x), static_cast<float>(y)}; }

    static constexpr Vector2Int zero() { return {0, 0}; }
    static constexpr Vector2Int one() { return {1, 1}; }
    static constexpr Vector2Int up() { return {0, 1}; }
    static constexpr Vector2Int down() { return {0, -1}; }
    static constexpr Vector2Int left() { return {-1, 0}; }
    static constexpr Vector2Int right() { return {1, 0}; }

    // Computed in int, so the sum of squares must fit: components up to 32767 in size do, but
    // (32768, 32768) already reaches 2 to the power 31.
    int sqrMagnitude() const { return x * x + y * y; }
    float magnitude() const { return std::sqrt(static_cast<float>(sqrMagnitude())); }
    void Set(int x_, int y_) { x = x_, y = y_; }

    // Subtracts in integers first, so the difference is subject to the same range limit as
    // sqrMagnitude.
    static float Distance(const Vector2Int& a, const Vector2Int& b) { return (a - b).magnitude(); }
    static Vector2Int Min(const Vector2Int& a, const Vector2Int& b) {
        return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y)};
    }
    static Vector2Int Max(const Vector2Int& a, const Vector2Int& b) {
        return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y)};
    }
    // Rounds towards negative infinity, which keeps grid cells even across zero: -0.5 belongs to
    // cell -1, not 0.
    static Vector2Int FloorToInt(const Vector2& v) {
        return {Mathf::FloorToInt(v.x), Mathf::FloorToInt(v.y)};
    }
    static Vector2Int CeilToInt(const Vector2& v) { return {Mathf::CeilToInt(v.x), Mathf::CeilToInt(v.y)}; }
    static Vector2Int RoundToInt(const Vector2& v) {
        return {Mathf::RoundToInt(v.x), Mathf::RoundToInt(v.y)};
    }

    constexpr Vector2Int operator+(const Vector2Int& o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2Int operator-(const Vector2Int& o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2Int operator-() const { return {-x, -y}; }
    // The factor is an integer; for fractional scaling convert to Vector2 first.
    constexpr Vector2Int operator*(int s) const { return {x * s, y * s}; }
    constexpr Vector2Int operator*(const Vector2Int& o) const { return {x * o.x, y * o.y}; }
    Vector2Int& operator+=(const Vector2Int& o) { return *this = *this + o; }
    Vector2Int& operator-=(const Vector2Int& o) { return *this = *this - o; }
    constexpr bool operator==(const Vector2Int& o) const { return x == o.x && y == o.y; }
    constexpr bool operator!=(const Vector2Int& o) const { return !(*this == o); }
};

}  // namespace platform
