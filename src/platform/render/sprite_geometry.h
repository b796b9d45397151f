#pragma once
// Quads of a sprite in a local rectangle: whole, nine-sliced, tiled. Shared by the sprite renderer and the
// UI images; the caller transforms the corners and appends them.
#include <functional>

#include "platform/math/color.h"
#include "platform/math/rect.h"
#include "platform/math/vector2.h"
#include "platform/math/vector4.h"

namespace platform {

class Sprite;

namespace sprite_geometry {

// One quad: local rectangle and the uv rectangle it shows.
using QuadSink = std::function<void(const Rect& local, const Rect& uv)>;

// The sprite's rectangle on its texture in 0..1 (the unit square without a texture).
Rect UvRect(const Sprite* sprite);
// The whole sprite over `rect`.
void Simple(const Sprite* sprite, const Rect& rect, const QuadSink& out);
// Borders (left, bottom, right, top in sprite pixels, times `borderScale` local units per pixel) keep their
// size; the centre stretches. Borders larger than the rectangle shrink proportionally.
void Sliced(const Sprite* sprite, const Rect& rect, float borderScale, const QuadSink& out);
// The centre repeats at its own size (`tileScale` local units per pixel), cut at the far edges.
void Tiled(const Sprite* sprite, const Rect& rect, float tileScale, const QuadSink& out);

}  // namespace sprite_geometry
}  // namespace platform
