/*
 * Stores tiles in an ordered map together with a cached copy of the data each one supplied, and
 * raises a counter when an edit or refresh takes effect. SetTile and RefreshTile call the tile's
 * own RefreshTile, which by default comes back to RefreshCell, where the data is reset and asked
 * for again. That detour lets a tile refresh other cells too. The getters read the cache without
 * asking the tile, and world conversions go through the parent Grid.
 */
#include "platform/tilemap/tilemap.h"

#include <algorithm>
#include <vector>

#include "platform/core/transform.h"
#include "platform/reflect/type_builder.h"
#include "platform/tilemap/grid.h"

namespace platform {

// Looks the grid up on each call and stores nothing, so callers must handle null each time.
Grid* Tilemap::layoutGrid() const {
    return GetComponentInParent<Grid>(true);
}

Tilemap::Cell* Tilemap::Find(const Vector3Int& position) {
    auto it = m_Cells.find(position);
    return it == m_Cells.end() ? nullptr : &it->second;
}

const Tilemap::Cell* Tilemap::Find(const Vector3Int& position) const {
    auto it = m_Cells.find(position);
    return it == m_Cells.end() ? nullptr : &it->second;
}

void Tilemap::SetTile(const Vector3Int& position, TileBase* tile) {
    // A destroyed tile counts as null. Clearing a cell that is already empty leaves the counter
    // alone, which spares renderers a rebuild.
    if (!tile || tile->IsDestroyed()) {
        if (m_Cells.erase(position) > 0) ++m_ChangeCount;
        return;
    }
    // The tile must be stored before the refresh, because RefreshCell returns early when the cell
    // isn't in the map.
    m_Cells[position].tile = Ref<TileBase>(tile);
    tile->RefreshTile(position, *this);
    // Counts the change even if an overridden RefreshTile refreshes nothing. With the default one
    // the counter rises by two, so compare it for inequality and don't read it as a number of
    // edits.
    ++m_ChangeCount;
}

// A cell whose tile was destroyed also returns null, though it stays in the map and in tileCount.
TileBase* Tilemap::GetTile(const Vector3Int& position) const {
    const Cell* cell = Find(position);
    return cell ? cell->tile.Get() : nullptr;
}

void Tilemap::ClearAllTiles() {
    if (m_Cells.empty()) return;
    m_Cells.clear();
    ++m_ChangeCount;
}

void Tilemap::RefreshCell(const Vector3Int& position) {
    Cell* cell = Find(position);
    if (!cell) return;
    // Resetting first keeps old values out of fields the tile doesn't fill. It also drops any
    // colour or flags set on the cell by hand.
    cell->data = TileData{};
    // The tile writes straight into the map's node. std::map keeps that reference valid while
    // other cells come and go, but GetTileData must not erase this cell.
    if (TileBase* tile = cell->tile.Get()) tile->GetTileData(position, *this, cell->data);
    ++m_ChangeCount;
}

void Tilemap::RefreshTile(const Vector3Int& position) {
    Cell* cell = Find(position);
    if (!cell) return;
    // With the tile destroyed there is nobody to ask, so RefreshCell puts the cell back to the
    // defaults.
    if (TileBase* tile = cell->tile.Get())
        tile->RefreshTile(position, *this);
    else
        RefreshCell(position);
}

void Tilemap::RefreshAllTiles() {
    // A tile's RefreshTile may touch other cells; walk a copy of the keys.
    std::vector<Vector3Int> keys;
    keys.reserve(m_Cells.size());
    for (const auto& [position, cell] : m_Cells) keys.push_back(position);
    // A key whose cell was erased during the walk is harmless, as RefreshTile finds no cell and
    // returns.
    for (const Vector3Int& position : keys) RefreshTile(position);
}

Sprite* Tilemap::GetSprite(const Vector3Int& position) const {
    const Cell* cell = Find(position);
    // The cached sprite can outlast the tile, so the tile is tested as well.
    return cell && cell->tile ? cell->data.sprite.Get() : nullptr;
}

Color Tilemap::GetColor(const Vector3Int& position) const {
    const Cell* cell = Find(position);
    return cell ? cell->data.color : Color::white();
}

void Tilemap::SetColor(const Vector3Int& position, const Color& color) {
    Cell* cell = Find(position);
    // Tests the cell's own flags, so SetTileFlags can unlock one cell without touching the tile
    // asset.
    if (!cell || HasFlag(cell->data.flags, TileFlags::LockColor)) return;
    cell->data.color = color;
    ++m_ChangeCount;
}

TileFlags Tilemap::GetTileFlags(const Vector3Int& position) const {
    const Cell* cell = Find(position);
    return cell ? cell->data.flags : TileFlags::None;
}

void Tilemap::SetTileFlags(const Vector3Int& position, TileFlags flags) {
    Cell* cell = Find(position);
    if (!cell) return;
    cell->data.flags = flags;
    ++m_ChangeCount;
}

void Tilemap::SetColor(const Color& color) {
    m_Color = color;
    ++m_ChangeCount;
}

bool Tilemap::GetCellBounds(Vector3Int& min, Vector3Int& max) const {
    if (m_Cells.empty()) return false;
    // Starts from a real cell; starting from zero would stretch the box to the origin.
    min = max = m_Cells.begin()->first;
    for (const auto& [p, cell] : m_Cells) {
        min = Vector3Int::Min(min, p);
        max = Vector3Int::Max(max, p);
    }
    // Makes max exclusive: cells (0, 0, 0) and (2, 1, 0) give min (0, 0, 0) and max (3, 2, 1).
    max = max + Vector3Int::one();
    return true;
}

Vector3 Tilemap::GetCellCenterWorld(const Vector3Int& cell) const {
    const Grid* grid = layoutGrid();
    return grid ? grid->GetCellCenterWorld(cell) : Vector3::zero();
}

Vector3Int Tilemap::WorldToCell(const Vector3& world) const {
    const Grid* grid = layoutGrid();
    return grid ? grid->WorldToCell(world) : Vector3Int::zero();
}

void RegisterTilemapTypes() {
    // The counter is exposed as a double, which holds whole numbers exactly up to 2^53.
    Register<Tilemap>("Tilemap")
        .Base<Component>()
        .Doc("Tiles by cell on the parent's Grid; a change counter tells renderers when to rebuild.")
        .Property("layoutGrid", &Tilemap::layoutGrid)
        .Property("color", &Tilemap::color, Overload<void(const Color&)>(&Tilemap::SetColor))
        .Property("tileCount", &Tilemap::tileCount)
        .Property("changeCount", [](const Tilemap& t) { return static_cast<double>(t.changeCount()); })
        .Method("SetTile", &Tilemap::SetTile, {"position", "tile"})
        .Method("GetTile", &Tilemap::GetTile, {"position"})
        .Method("HasTile", &Tilemap::HasTile, {"position"})
        .Method("ClearAllTiles", &Tilemap::ClearAllTiles)
        .Method("RefreshTile", &Tilemap::RefreshTile, {"position"})
        .Method("RefreshAllTiles", &Tilemap::RefreshAllTiles)
        .Method("GetSprite", &Tilemap::GetSprite, {"position"})
        .Method("GetColor", &Tilemap::GetColor, {"position"})
        .Method("SetColor", Overload<void(const Vector3Int&, const Color&)>(&Tilemap::SetColor),
                {"position", "color"})
        .Method("GetTileFlags", &Tilemap::GetTileFlags, {"position"})
        .Method("SetTileFlags", &Tilemap::SetTileFlags, {"position", "flags"})
        .Method("GetCellCenterWorld", &Tilemap::GetCellCenterWorld, {"cell"})
        .Method("WorldToCell", &Tilemap::WorldToCell, {"world"});
}

}  // namespace platform
