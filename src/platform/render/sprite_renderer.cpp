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
    const float distance = list.DistanceTo(m.GetPosition());
    const float ppu = s->pixelsPerUnit();
    DrawState state;
    state.material = drawMaterial();
    state.texture = s->texture();
    state.block = propertyBlock().isEmpty() ? nullptr : &propertyBlock();
    const int layer = SortingLayer::GetLayerValueFromID(sortingLayerID());
    const Color32 c(m_Color);
    const float fx = m_FlipX ? -1.0f : 1.0f, fy = m_FlipY ? -1.0f : 1.0f;
    auto emit = [&](const Rect& r, const Rect& uv) {
        Vertex v[4];
        const float x0 = r.x * fx, x1 = (r.x + r.width) * fx, y0 = r.y * fy, y1 = (r.y + r.height) * fy;
        v[0] = {m.MultiplyPoint3x4({x0, y0, 0}), {uv.x, uv.y}, c};
        v[1] = {m.MultiplyPoint3x4({x0, y1, 0}), {uv.x, uv.y + uv.height}, c};
        v[2] = {m.MultiplyPoint3x4({x1, y1, 0}), {uv.x + uv.width, uv.y + uv.height}, c};
        v[3] = {m.MultiplyPoint3x4({x1, y0, 0}), {uv.x + uv.width, uv.y}, c};
        list.AddQuad(v, state, layer, sortingOrder(), distance);
    };
    const Vector2 pivot = s->pivot();
    if (m_DrawMode == SpriteDrawMode::Simple) {
        const Rect& sr = s->rect();
        emit(Rect(-pivot.x / ppu, -pivot.y / ppu, sr.width / ppu, sr.height / ppu),
             sprite_geometry::UvRect(s));
        return;
    }
    // Sliced and tiled: the pivot keeps its fraction of the drawn size.
    const Rect& sr = s->rect();
    const float px = sr.width > 0 ? pivot.x / sr.width : 0.5f,
                py = sr.height > 0 ? pivot.y / sr.height : 0.5f;
    const Rect area(-px * m_Size.x, -py * m_Size.y, m_Size.x, m_Size.y);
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
