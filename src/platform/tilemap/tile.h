#pragma once
// The plain tile asset: one sprite, one colour, flags.
#include <memory>
#include <string>

#include "platform/tilemap/tile_base.h"

namespace platform {

class Tile : public TileBase {
public:
    // The caller owns the tile (a content cache, a test); tilemaps refer to it weakly.
    static std::unique_ptr<Tile> Create(const std::string& name, Sprite* sprite = nullptr,
                                        const Color& color = Color::white());

    Sprite* sprite() const { return m_Sprite.Get(); }
    void SetSprite(Sprite* sprite) { m_Sprite = Ref<Sprite>(sprite); }
    Color color() const { return m_Color; }
    void SetColor(const Color& color) { m_Color = color; }
    TileFlags flags() const { return m_Flags; }
    void SetFlags(TileFlags flags) { m_Flags = flags; }

    void GetTileData(const Vector3Int& position, Tilemap& tilemap, TileData& tileData) override;

private:
    Ref<Sprite> m_Sprite;
    Color m_Color = Color::white();
    TileFlags m_Flags = TileFlags::LockColor;
};

}  // namespace platform
