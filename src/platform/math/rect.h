/*
 * Stores a rectangle as one corner plus a size and answers edge, containment and overlap queries
 * on it. Width and height may be negative, so the stored corner need not be the minimum one.
 * Contains and Overlaps therefore go through xMin to yMax, which sort the two edges on each call,
 * while position, center and the normalised conversions work from the stored corner and signed
 * size.
 */
#pragma once
// Axis-aligned rectangle of floats: position is the minimum corner.
#include "platform/math/mathf.h"
#include "platform/math/vector2.h"
#include "platform/math/vector3.h"

namespace platform {

struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
    constexpr Rect(const Vector2& position, const Vector2& size)
        : x(position.x), y(position.y), width(size.x), height(size.y) {}

    static constexpr Rect zero() { return {0, 0, 0, 0}; }
    // Takes edges instead of a size: (1, 2, 4, 6) is stored as (1, 2, 3, 4). Swapped edges give a
    // negative size.
    static constexpr Rect MinMaxRect(float xmin, float ymin, float xmax, float ymax) {
        return {xmin, ymin, xmax - xmin, ymax - ymin};
    }

    float xMin() const { return Mathf::Min(x, x + width); }
    float yMin() const { return Mathf::Min(y, y + height); }
    float xMax() const { return Mathf::Max(x, x + width); }
    float yMax() const { return Mathf::Max(y, y + height); }
    Vector2 position() const { return {x, y}; }
    Vector2 size() const { return {width, height}; }
    Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    Vector2 min() const { return {xMin(), yMin()}; }
    Vector2 max() const { return {xMax(), yMax()}; }
    void SetPosition(const Vector2& p) { x = p.x, y = p.y; }
    void SetSize(const Vector2& s) { width = s.x, height = s.y; }
    // Depends on the current size, so set the size first: a 4 by 2 rectangle centred on (10, 10)
    // gets its corner at (8, 9).
    void SetCenter(const Vector2& c) { x = c.x - width * 0.5f, y = c.y - height * 0.5f; }

    // Minimum edges inclusive, maximum edges exclusive (negative sizes are allowed).
    bool Contains(const Vector2& p) const {
        // With x 5 and width -3, x values from 2 up to but excluding 5 are inside. A zero width
        // contains nothing.
        return p.x >= xMin() && p.x < xMax() && p.y >= yMin() && p.y < yMax();
    }
    bool Contains(const Vector3& p) const { return Contains(Vector2(p.x, p.y)); }
    // The strict comparisons mean rectangles that only share an edge do not overlap.
    bool Overlaps(const Rect& o) const {
        return o.xMax() > xMin() && o.xMin() < xMax() && o.yMax() > yMin() && o.yMin() < yMax();
    }
    static Vector2 NormalizedToPoint(const Rect& r, const Vector2& n) {
        // For (10, 20, 100, 50), the point (0.25, 0.5) maps to (35, 45).
        return {Mathf::Lerp(r.x, r.x + r.width, n.x), Mathf::Lerp(r.y, r.y + r.height, n.y)};
    }
    static Vector2 PointToNormalized(const Rect& r, const Vector2& p) {
        return {Mathf::InverseLerp(r.x, r.x + r.width, p.x), Mathf::InverseLerp(r.y, r.y + r.height, p.y)};
    }

    bool operator==(const Rect& o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
    bool operator!=(const Rect& o) const { return !(*this == o); }
};

}  // namespace platform
