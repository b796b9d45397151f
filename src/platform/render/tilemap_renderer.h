#pragma once
// Draws the Tilemap on its object: each cell's sprite at the cell's centre, tinted by the cell's and the
// map's colour, sorted with the other world renderers. The local quads are rebuilt only when the map changed.
#include <cstdint>
#include <vector>

#include "platform/render/draw_list.h"
#include "platform/render/renderer.h"

namespace platform {

class TilemapRenderer : public Renderer {
public:
    TilemapRenderer() = default;
    TilemapRenderer& operator=(const TilemapRenderer& o);

    void Collect(DrawList& list, const Camera& camera) override;
    int quadCount() const { return static_cast<int>(m_Quads.size()); }

private:
    struct Quad {
        Vertex v[4];  // in world space of the map at the last rebuild
        Object* texture;
    };
    void Rebuild();
    std::vector<Quad> m_Quads;
    std::uint64_t m_Built = ~0ull;
    Matrix4x4 m_BuiltMatrix;
};

}  // namespace platform
