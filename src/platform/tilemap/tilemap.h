#pragma once
// Tiles by cell on the Grid of the parent object (or of its own object).
//
// Each occupied cell keeps its tile asset (weakly) and the data last asked of it. SetTile and the refresh
// calls ask the tile again; SetColor and SetTileFlags change the stored data in place. Every change bumps
// changeCount(), which a renderer polls to know when to rebuild its geometry.
#include <cstdint>
#include <map>
#include <tuple>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/math/color.h"
#include "platform/math/vector3.h"
#include "platform/math/vector3_int.h"
#include "platform/tilemap/tile_base.h"
#include "platform/tilemap/tile_data.h"

namespace platform {

class Grid;

// Cells ordered by z, then y, then x: the order a renderer draws them in.
struct CellOrder {
    bool operator()(const Vector3Int& a, const Vector3Int& b) const {
        return std::tie(a.z, a.y, a.x) < std::tie(b.z, b.y, b.x);
    }
};

class Tilemap : public Component {
public:
    struct Cell {
        Ref<TileBase> tile;
        TileData data;
    };
    using Cells = std::map<Vector3Int, Cell, CellOrder>;

    // The grid on this object or its nearest ancestor; null when there is none.
    Grid* layoutGrid() const;

    // Null clears the cell. A tile destroyed later draws nothing and reads as null.
    void SetTile(const Vector3Int& position, TileBase* tile);
    TileBase* GetTile(const Vector3Int& position) const;
    bool HasTile(const Vector3Int& position) const { return GetTile(position) != nullptr; }
    void ClearAllTiles();
    int tileCount() const { return static_cast<int>(m_Cells.size()); }

    // Asks the cell's tile for its data again (through TileBase::RefreshTile).
    void RefreshTile(const Vector3Int& position);
    void RefreshAllTiles();
    // Re-reads one cell's data from its tile; what TileBase::RefreshTile calls.
    void RefreshCell(const Vector3Int& position);

    Sprite* GetSprite(const Vector3Int& position) const;
    // White for an empty cell. SetColor is ignored for empty cells and for tiles flagged LockColor.
    Color GetColor(const Vector3Int& position) const;
    void SetColor(const Vector3Int& position, const Color& color);
    TileFlags GetTileFlags(const Vector3Int& position) const;
    void SetTileFlags(const Vector3Int& position, TileFlags flags);

    // Tint of the whole map, multiplied with each tile's colour when drawn.
    Color color() const { return m_Color; }
    void SetColor(const Color& color);

    // Smallest box holding every occupied cell (min inclusive, max exclusive); false when empty.
    bool GetCellBounds(Vector3Int& min, Vector3Int& max) const;

    // Conversions through the layout grid; cell (0,0,0) / zero vectors without one.
    Vector3 GetCellCenterWorld(const Vector3Int& cell) const;
    Vector3Int WorldToCell(const Vector3& world) const;

    const Cells& cells() const { return m_Cells; }
    std::uint64_t changeCount() const { return m_ChangeCount; }

private:
    Cell* Find(const Vector3Int& position);
    const Cell* Find(const Vector3Int& position) const;

    Cells m_Cells;
    Color m_Color = Color::white();
    std::uint64_t m_ChangeCount = 0;
};

}  // namespace platform
