#pragma once
// A tile asset that draws a cell mark: its sprite in its colour. The flag is authoring data only.
#include "map/map_layout.h"
#include "platform/core/ref.h"
#include "platform/graphics/sprite.h"
#include "platform/math/color.h"
#include "platform/tilemap/tile_base.h"

class MapFlagTile : public platform::TileBase {
public:
    MapLayout::FLAG m_Flag = MapLayout::FLAG::VALID;
    platform::Ref<platform::Sprite> m_Sprite;
    platform::Color m_Color = platform::Color::white();

    void GetTileData(const platform::Vector3Int& position, platform::Tilemap& tilemap,
                     platform::TileData& tileData) override;
};
