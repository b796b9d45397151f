/*
 * Turns each cell that has a sprite into one textured quad and hands the stored quads to the draw
 * list. Collect compares the map's change count and the transform's matrix with the values kept
 * from the last Rebuild and builds again when either differs, because the corners are stored in
 * world space.
 */
#include "platform/render/tilemap_renderer.h"

#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/graphics/sprite.h"
#include "platform/graphics/texture_2d.h"
#include "platform/reflect/type_builder.h"
#include "platform/render/sorting_layer.h"
#include "platform/render/sprite_geometry.h"
#include "platform/tilemap/tilemap.h"

namespace platform {

// The quads and the values they were built from are left alone, since they describe this object's
// own map and not the source's.
TilemapRenderer& TilemapRenderer::operator=(const TilemapRenderer& o) {
    Renderer::operator=(o);
    return *this;
}

void TilemapRenderer::Rebuild() {
    m_Quads.clear();
    Tilemap* map = GetComponent<Tilemap>();
    if (!map) return;
    const Color mapColor = map->color();
    for (const auto& [pos, cell] : map->cells()) {
        const Sprite* s = map->GetSprite(pos);
        if (!s) continue;
        const Color c = map->GetColor(pos);
        const Color32 tint(Color(c.r * mapColor.r, c.g * mapColor.g, c.b * mapColor.b, c.a * mapColor.a));
        const Vector3 centre = map->GetCellCenterWorld(pos);
        const float ppu = s->pixelsPerUnit();
        const Rect& r = s->rect();
        // Pivot and size are divided by pixels per unit. With centre.x 2.5, pivot.x 8, width 16
        // and 16 pixels per unit, x0 is 2 and x1 is 3.
        const float x0 = centre.x - s->pivot().x / ppu, y0 = centre.y - s->pivot().y / ppu;
        const float x1 = x0 + r.width / ppu, y1 = y0 + r.height / ppu;
        const Rect uv = sprite_geometry::UvRect(s);
        Quad q;
        q.v[0] = {{x0, y0, centre.z}, {uv.x, uv.y}, tint};
        q.v[1] = {{x0, y1, centre.z}, {uv.x, uv.y + uv.height}, tint};
        q.v[2] = {{x1, y1, centre.z}, {uv.x + uv.width, uv.y + uv.height}, tint};
        q.v[3] = {{x1, y0, centre.z}, {uv.x + uv.width, uv.y}, tint};
        q.texture = s->texture();
        m_Quads.push_back(q);
    }
    m_Built = map->changeCount();
    m_BuiltMatrix = transform().localToWorldMatrix();
}

void TilemapRenderer::Collect(DrawList& list, const Camera&) {
    Tilemap* map = GetComponent<Tilemap>();
    if (!map) return;
    if (m_Built != map->changeCount() || m_BuiltMatrix != transform().localToWorldMatrix()) Rebuild();
    DrawState state;
    state.material = drawMaterial();
    state.block = propertyBlock().isEmpty() ? nullptr : &propertyBlock();
    const int layer = SortingLayer::GetLayerValueFromID(sortingLayerID());
    // One distance, taken from the object's position, goes with every quad, so distance cannot
    // reorder cells within a map.
    const float distance = list.DistanceTo(transform().position());
    for (const Quad& q : m_Quads) {
        state.texture = q.texture;
        list.AddQuad(q.v, state, layer, sortingOrder(), distance);
    }
}

void RegisterTilemapRendererTypes() {
    Register<TilemapRenderer>("TilemapRenderer").Base<Renderer>().Doc("Draws the Tilemap on its object.");
}

}  // namespace platform
