#pragma once
// A tile asset: asked for its data each time a tilemap refreshes a cell that holds it.
#include "platform/core/object.h"
#include "platform/math/vector3_int.h"
#include "platform/tilemap/tile_data.h"

namespace platform {

class Tilemap;

class TileBase : public Object {
public:
    // Fills `tileData` for the cell; the tilemap has already reset it to the defaults.
    virtual void GetTileData(const Vector3Int& position, Tilemap& tilemap, TileData& tileData);
    // Called when the cell is refreshed; the default refreshes that cell only.
    virtual void RefreshTile(const Vector3Int& position, Tilemap& tilemap);
};

}  // namespace platform
