/*
 * Integer counterpart of the float rectangle, suited to cell or pixel areas. It keeps a corner and
 * a signed size; the edge getters sort each axis, and containment, overlap and clamping build on
 * those sorted edges.
 */
#pragma once
// Axis-aligned rectangle of integers.
#include "platform/math/mathf.h"
#include "platform/math/vector2_int.h"

namespace platform {

struct RectInt {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    constexpr RectInt() = default;
    constexpr RectInt(int x_, int y_, int w, int h) : x(x_), y(y_), width(w), height(h) {}
    constexpr RectInt(const Vector2Int& position, const Vector2Int& size)
        : x(position.x), y(position.y), width(size.x), height(size.y) {}

    int xMin() const { return Mathf::Min(x, x + width); }
    int yMin() const { return Mathf::Min(y, y + height); }
    int xMax() const { return Mathf::Max(x, x + width); }
    int yMax() const { return Mathf::Max(y, y + height); }
    Vector2Int position() const { return {x, y}; }
    Vector2Int size() const { return {width, height}; }
    // Returned as floats because an odd size has its centre between integers: x 0 and width 3 give
    // 1.5.
    Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    Vector2Int min() const { return {xMin(), yMin()}; }
    Vector2Int max() const { return {xMax(), yMax()}; }

    bool Contains(const Vector2Int& p) const {
        // The exclusive maximum makes a 3 by 3 area at the origin hold exactly the cells 0 to 2 on
        // each axis.
        return p.x >= xMin() && p.x < xMax() && p.y >= yMin() && p.y < yMax();
    }
    bool Overlaps(const RectInt& o) const {
        return o.xMin() < xMax() && o.xMax() > xMin() && o.yMin() < yMax() && o.yMax() > yMin();
    }
    // Moves the corner into b, then cuts the size to the room left. In bounds 0 to 10, x 8 with
    // width 5 becomes width 2, and x 12 becomes x 10 with width 0. A corner moved up from -3 to 0
    // keeps its width of 5.
    void ClampToBounds(const RectInt& b) {
        int nx = Mathf::Max(Mathf::Min(b.xMax(), x), b.xMin());
        int ny = Mathf::Max(Mathf::Min(b.yMax(), y), b.yMin());
        width = Mathf::Min(b.xMax() - nx, width);
        height = Mathf::Min(b.yMax() - ny, height);
        x = nx;
        y = ny;
    }

    constexpr bool operator==(const RectInt& o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
    constexpr bool operator!=(const RectInt& o) const { return !(*this == o); }
};

}  // namespace platform
