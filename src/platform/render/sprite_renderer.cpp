/*
 * Turns a sprite into world-space quads in the draw list. Collect reads the transform, material
 * and sorting keys once, then chooses a local rectangle around the pivot by draw mode. Simple mode
 * makes its single quad here, while the other modes let sprite_geometry cut the area; both routes
 * end in emit, which flips, transforms and adds each quad.
 */
#include "platform/render/sprite_renderer.h"

#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/graphics/sprite.h"
#include "platform/graphics/texture_2d.h"
#include "platform/reflect/type_builder.h"
#include "platform/render/camera.h"
#include "platform/render/draw_list.h"
#include "platform/render/sorting_layer.h"
#include "platform/render/sprite_geometry.h"

namespace platform {

SpriteRenderer& SpriteRenderer::operator=(const SpriteRenderer& o) {
    Renderer::operator=(o);
    m_Sprite = o.m_Sprite;
    m_Color = o.m_Color;
    m_FlipX = o.m_FlipX;
    m_FlipY = o.m_FlipY;
    m_DrawMode = o.m_DrawMode;
    m_Size = o.m_Size;
    return *this;
}

void SpriteRenderer::Collect(DrawList& list, const Camera&) {
    const Sprite* s = sprite();
    if (!s) return;
    const Matrix4x4 m = transform().localToWorldMatrix();
    // The matrix's last column is the position, and its first two are the local x and y axes with
    // rotation and scale. The z axis is not needed, since the quads lie in the local plane z = 0.
    const Vector3 origin(m(0, 3), m(1, 3), m(2, 3));
    const Vector3 axisX(m(0, 0), m(1, 0), m(2, 0)), axisY(m(0, 1), m(1, 1), m(2, 1));
    // Measured once from the transform's position, so all quads of a sliced or tiled sprite share
    // one distance and sort together.
    const float distance = list.DistanceTo(origin);
    const float ppu = s->pixelsPerUnit();
    DrawState state;
    state.material = drawMaterial();
    Texture2D* tex = s->texture();
    state.texture = tex;
    state.block = propertyBlock().isEmpty() ? nullptr : &propertyBlock();
    const int layer = SortingLayer::GetLayerValueFromID(sortingLayerID());
    const int order = sortingOrder();
    const Color32 c(m_Color);
    // Local 0 is the pivot in every mode, so a negative sign mirrors around it: x from -0.25 to
    // 0.75 becomes 0.25 to -0.75. The uvs stay with their corners, which mirrors the picture.
    const float fx = m_FlipX ? -1.0f : 1.0f, fy = m_FlipY ? -1.0f : 1.0f;
    // Corners by the matrix's axes: one point transformed, the others offset from it along x and y.
    auto emit = [&](const Rect& r, const Rect& uv) {
        Vertex v[4];
        const float x0 = r.x * fx, x1 = (r.x + r.width) * fx, y0 = r.y * fy, y1 = (r.y + r.height) * fy;
        const Vector3 p00 = origin + axisX * x0 + axisY * y0;
        const Vector3 dx = axisX * (x1 - x0), dy = axisY * (y1 - y0);
        // The corners go around the quad: start, along y, opposite, along x. A flip on one axis
        // alone reverses the direction of that turn.
        v[0] = {p00, {uv.x, uv.y}, c};
        v[1] = {p00 + dy, {uv.x, uv.y + uv.height}, c};
        v[2] = {p00 + dx + dy, {uv.x + uv.width, uv.y + uv.height}, c};
        v[3] = {p00 + dx, {uv.x + uv.width, uv.y}, c};
        list.AddQuad(v, state, layer, order, distance);
    };
    const Vector2 pivot = s->pivot();
    const Rect& sr = s->rect();
    if (m_DrawMode == SpriteDrawMode::Simple) {
        const Rect uv = tex && tex->width() > 0 && tex->height() > 0
                            ? Rect(sr.x / float(tex->width()), sr.y / float(tex->height()),
                                   sr.width / float(tex->width()), sr.height / float(tex->height()))
                            : Rect(0, 0, 1, 1);
        // Simple mode ignores m_Size. A sprite 64 pixels wide with pivot x 32 at 100 pixels per
        // unit starts at -0.32 and is 0.64 wide.
        emit(Rect(-pivot.x / ppu, -pivot.y / ppu, sr.width / ppu, sr.height / ppu), uv);
        return;
    }
    // Sliced and tiled: the pivot keeps its fraction of the drawn size.
    const float px = sr.width > 0 ? pivot.x / sr.width : 0.5f,
                py = sr.height > 0 ? pivot.y / sr.height : 0.5f;
    const Rect area(-px * m_Size.x, -py * m_Size.y, m_Size.x, m_Size.y);
    // One over pixels per unit keeps borders and tiles at the world size that Simple mode would
    // give those pixels.
    if (m_DrawMode == SpriteDrawMode::Sliced)
        sprite_geometry::Sliced(s, area, 1.0f / ppu, emit);
    else
        sprite_geometry::Tiled(s, area, 1.0f / ppu, emit);
}

void RegisterSpriteRendererTypes() {
    Register<SpriteRenderer>("SpriteRenderer")
        .Base<Renderer>()
        .Doc("Draws a sprite in the world at its transform.")
        .Enum<SpriteDrawMode>("SpriteDrawMode", {{"Simple", 0}, {"Sliced", 1}, {"Tiled", 2}})
        .Property("sprite", &SpriteRenderer::sprite, &SpriteRenderer::SetSprite)
        .Serialized()
        .Property("color", &SpriteRenderer::color, &SpriteRenderer::SetColor)
        .Serialized()
        .Property("flipX", &SpriteRenderer::flipX, &SpriteRenderer::SetFlipX)
        .Serialized()
        .Property("flipY", &SpriteRenderer::flipY, &SpriteRenderer::SetFlipY)
        .Serialized()
        .Property("drawMode", &SpriteRenderer::drawMode, &SpriteRenderer::SetDrawMode)
        .Serialized()
        .Property("size", &SpriteRenderer::size, &SpriteRenderer::SetSize)
        .Serialized();
}

}  // namespace platform
