/*
 * Splits a local rectangle into quads, pairs each with the part of the texture it shows, and
 * passes them to the caller's sink one by one without storing them. The three layouts all start
 * from UvRect, which turns the sprite's pixel rectangle into texture fractions.
 */
#include "platform/render/sprite_geometry.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/sprite.h"
#include "platform/graphics/texture_2d.h"

namespace platform::sprite_geometry {

Rect UvRect(const Sprite* sprite) {
    if (!sprite) return Rect(0, 0, 1, 1);
    const Texture2D* tex = sprite->texture();
    // Guards the divisions below. A sprite at x 32, 32 wide, on a texture 128 wide gives u 0.25
    // and width 0.25.
    if (!tex || tex->width() <= 0 || tex->height() <= 0) return Rect(0, 0, 1, 1);
    const Rect& r = sprite->rect();
    const float w = static_cast<float>(tex->width()), h = static_cast<float>(tex->height());
    return Rect(r.x / w, r.y / h, r.width / w, r.height / h);
}

void Simple(const Sprite* sprite, const Rect& rect, const QuadSink& out) {
    out(rect, UvRect(sprite));
}

void Sliced(const Sprite* sprite, const Rect& rect, float borderScale, const QuadSink& out) {
    const Rect uv = UvRect(sprite);
    const Vector4 b = sprite ? sprite->border() : Vector4();
    const Rect sr = sprite ? sprite->rect() : Rect(0, 0, 1, 1);
    if (b.x <= 0 && b.y <= 0 && b.z <= 0 && b.w <= 0) return out(rect, uv);
    float l = b.x * borderScale, bo = b.y * borderScale, r = b.z * borderScale, t = b.w * borderScale;
    // Borders wider than the rectangle shrink together so the corners still meet.
    if (l + r > rect.width && l + r > 0) {
        // Borders of 30 and 30 in a width of 40 become 20 each, leaving the middle column no
        // width.
        const float k = rect.width / (l + r);
        l *= k, r *= k;
    }
    if (bo + t > rect.height && bo + t > 0) {
        const float k = rect.height / (bo + t);
        bo *= k, t *= k;
    }
    const float xs[4] = {rect.x, rect.x + l, rect.x + rect.width - r, rect.x + rect.width};
    const float ys[4] = {rect.y, rect.y + bo, rect.y + rect.height - t, rect.y + rect.height};
    const float sw = sr.width > 0 ? sr.width : 1, sh = sr.height > 0 ? sr.height : 1;
    // The cuts use the unscaled border, so a shrunken corner still shows its whole border art: 8
    // pixels of a 32 pixel sprite cut at a quarter of its uv width.
    const float us[4] = {uv.x, uv.x + uv.width * (b.x / sw), uv.x + uv.width * (1 - b.z / sw),
                         uv.x + uv.width};
    const float vs[4] = {uv.y, uv.y + uv.height * (b.y / sh), uv.y + uv.height * (1 - b.w / sh),
                         uv.y + uv.height};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            // A side without a border gives an empty row or column, which is skipped.
            if (xs[x + 1] - xs[x] <= 0 || ys[y + 1] - ys[y] <= 0) continue;
            out(Rect(xs[x], ys[y], xs[x + 1] - xs[x], ys[y + 1] - ys[y]),
                Rect(us[x], vs[y], us[x + 1] - us[x], vs[y + 1] - vs[y]));
        }
}

void Tiled(const Sprite* sprite, const Rect& rect, float tileScale, const QuadSink& out) {
    const Rect uv = UvRect(sprite);
    const Rect sr = sprite ? sprite->rect() : Rect(0, 0, rect.width, rect.height);
    const float tw = sr.width * tileScale, th = sr.height * tileScale;
    // A tile without size would never move the loops forward.
    if (tw <= 0 || th <= 0) return;
    // Bound the quads a tiny tile can make.
    const float cols = std::ceil(rect.width / tw), rows = std::ceil(rect.height / th);
    if (cols * rows > 65536.0f) return out(rect, uv);
    // The small margin keeps rounding from adding a sliver tile at the end. A width of 2.5 with
    // tiles of 1 gives 1, 1 and 0.5, the last showing half the uv width.
    for (float y = rect.y; y < rect.y + rect.height - 1e-4f; y += th)
        for (float x = rect.x; x < rect.x + rect.width - 1e-4f; x += tw) {
            const float w = std::min(tw, rect.x + rect.width - x), h = std::min(th, rect.y + rect.height - y);
            out(Rect(x, y, w, h), Rect(uv.x, uv.y, uv.width * (w / tw), uv.height * (h / th)));
        }
}

}  // namespace platform::sprite_geometry
