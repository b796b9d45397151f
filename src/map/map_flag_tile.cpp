/*
 * Supplies a tile's sprite and colour when asked for tile data, and describes the asset's three
 * serialized fields to the type system.
 */
#include "map/map_flag_tile.h"

#include "platform/reflect/type_builder.h"

void MapFlagTile::GetTileData(const platform::Vector3Int&, platform::Tilemap&, platform::TileData& tileData) {
    tileData.sprite = m_Sprite;
    tileData.color = m_Color;
}

void RegisterMapFlagTileTypes() {
    using namespace platform;
    // `m_Sprite` goes through a getter and setter pair because it is stored as a Ref but exchanged
    // as a plain pointer.
    Register<MapFlagTile>("MapFlagTile")
        .Base<TileBase>()
        .Doc("Tile asset drawing a map cell mark (sprite and colour).")
        .Field("m_Flag", &MapFlagTile::m_Flag)
        .Serialized()
        .Property(
            "m_Sprite", [](const MapFlagTile& t) { return t.m_Sprite.Get(); },
            [](MapFlagTile& t, Sprite* s) { t.m_Sprite = Ref<Sprite>(s); })
        .Serialized()
        .Field("m_Color", &MapFlagTile::m_Color)
        .Serialized();
}
