/*
 * Supplies cell data when a tilemap refreshes. RefreshTile passes the position back to
 * Tilemap::RefreshCell, which resets the cell's data and calls GetTileData to fill it.
 */
#include "platform/tilemap/tile.h"

#include "platform/reflect/type_builder.h"
#include "platform/tilemap/tilemap.h"

namespace platform {

// Leaves the reset values in place, among them a white colour and LockColor.
void TileBase::GetTileData(const Vector3Int&, Tilemap&, TileData&) {}

void TileBase::RefreshTile(const Vector3Int& position, Tilemap& tilemap) {
    tilemap.RefreshCell(position);
}

std::unique_ptr<Tile> Tile::Create(const std::string& name, Sprite* sprite, const Color& color) {
    auto tile = std::make_unique<Tile>();
    tile->SetName(name);
    tile->SetSprite(sprite);
    tile->SetColor(color);
    return tile;
}

// The values are copied into the cell, so a later setter call on the tile shows there after the
// next refresh.
void Tile::GetTileData(const Vector3Int&, Tilemap&, TileData& tileData) {
    tileData.sprite = m_Sprite;
    tileData.color = m_Color;
    tileData.flags = m_Flags;
}

void RegisterTileTypes() {
    Register<TileBase>("TileBase")
        .Base<Object>()
        .Doc("A tile asset: supplies sprite, colour and flags per cell.");
    Register<Tile>("Tile")
        .Base<TileBase>()
        .Enum<TileFlags>("TileFlags", {{"None", 0}, {"LockColor", 1}})
        .Property("sprite", &Tile::sprite, &Tile::SetSprite)
        .Property("color", &Tile::color, &Tile::SetColor)
        .Property("flags", &Tile::flags, &Tile::SetFlags);
}

}  // namespace platform
