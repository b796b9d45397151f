/*
 * Paints a test picture, encodes it as PNG bytes and measures meshes against the pixels they have
 * to hold. Diamond gives a texture that can go straight to the mesh code or through Png to the
 * loader. Area and Covers both walk the index list three at a time, and ExpectCoversOpaque puts
 * the corners of opaque pixels to Covers. Mesh coordinates are pixels counted from the region's
 * corner, while the texture is read in page coordinates.
 */
#pragma once
// Pictures and mesh measures shared by the sprite mesh tests.
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/content/sprite_mesh_import.h"
#include "platform/graphics/sprite.h"
#include "platform/graphics/texture_2d.h"

namespace platform::sprite_mesh_test {

// A diamond touching the middle of each side of a `size` square, transparent corners.
inline std::unique_ptr<Texture2D> Diamond(int size) {
    auto tex = std::make_unique<Texture2D>(size, size);
    const float c = size * 0.5f;
    // Measures from the pixel's centre. For size 8, c is 4 and the limit 3.5: pixel (1, 3) gives
    // 2.5 + 0.5 = 3 and is painted, pixel (0, 3) gives 3.5 + 0.5 = 4 and is not.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (std::fabs(x + 0.5f - c) + std::fabs(y + 0.5f - c) <= c - 0.5f)
                tex->SetPixel32(x, y, {200, 40, 40, 255});
    return tex;
}

inline std::vector<std::uint8_t> Png(const Texture2D& tex) {
    // Files hold the top row first.
    const int w = tex.width(), h = tex.height();
    std::vector<std::uint8_t> flipped(static_cast<std::size_t>(w) * h * 4);
    // Row y lands at row h - 1 - y, as the texture's raw data starts with the bottom row.
    for (int y = 0; y < h; ++y)
        std::copy_n(tex.rawData().begin() + static_cast<std::ptrdiff_t>(y) * w * 4, w * 4,
                    flipped.begin() + static_cast<std::ptrdiff_t>(h - 1 - y) * w * 4);
    std::vector<std::uint8_t> out;
    // The writer takes a plain function pointer, so the lambda can capture nothing and reaches the
    // output vector through ctx.
    stbi_write_png_to_func(
        [](void* ctx, void* data, int size) {
            auto* o = static_cast<std::vector<std::uint8_t>*>(ctx);
            o->insert(o->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
        },
        &out, w, h, 4, flipped.data(), w * 4);
    return out;
}

// Each triangle counts as half the absolute cross product, so winding doesn't matter, but
// overlapping triangles count twice. Testing i + 2 against the size skips an incomplete last
// triple and gives 0 for an empty mesh.
inline double Area(const Sprite::Mesh& m) {
    double a = 0;
    for (std::size_t i = 0; i + 2 < m.triangles.size(); i += 3) {
        const Vector2 p = m.vertices[m.triangles[i]], q = m.vertices[m.triangles[i + 1]],
                      r = m.vertices[m.triangles[i + 2]];
        a += std::fabs((q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x)) * 0.5;
    }
    return a;
}

// A point is inside a triangle when it lies on the same side of all three edges. Both signs are
// tried, so either winding works.
inline bool Covers(const Sprite::Mesh& m, Vector2 pt) {
    auto side = [](Vector2 a, Vector2 b, Vector2 p) {
        return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    };
    for (std::size_t i = 0; i + 2 < m.triangles.size(); i += 3) {
        const Vector2 a = m.vertices[m.triangles[i]], b = m.vertices[m.triangles[i + 1]],
                      c = m.vertices[m.triangles[i + 2]];
        const float d1 = side(a, b, pt), d2 = side(b, c, pt), d3 = side(c, a, pt);
        // Lets points on an edge pass despite rounding. It bounds the cross product, not a
        // distance, so the slack in pixels shrinks as edges get longer.
        const float e = 1e-3f;
        if ((d1 >= -e && d2 >= -e && d3 >= -e) || (d1 <= e && d2 <= e && d3 <= e)) return true;
    }
    return false;
}

// Every corner of every pixel above the threshold in `region` lies inside the mesh.
inline void ExpectCoversOpaque(const Texture2D& tex, const Rect& region, const Sprite::Mesh& m) {
    for (int y = 0; y < static_cast<int>(region.height); ++y)
        for (int x = 0; x < static_cast<int>(region.width); ++x) {
            // Alpha equal to the threshold counts as clear. With a region starting at x = 20, mesh
            // column 0 reads texture column 20.
            if (tex.GetPixel32(static_cast<int>(region.x) + x, static_cast<int>(region.y) + y).a <=
                sprite_mesh::kAlphaThreshold)
                continue;
            for (Vector2 corner :
                 {Vector2(x, y), Vector2(x + 1, y), Vector2(x, y + 1), Vector2(x + 1, y + 1)})
                ASSERT_TRUE(Covers(m, corner)) << "pixel " << x << "," << y << " is cut";
        }
}

}  // namespace platform::sprite_mesh_test
