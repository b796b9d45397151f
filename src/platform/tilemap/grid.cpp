/*
 * Converts between integer cells and positions in two stages: the cell size scales between cell
 * and local coordinates, and the object's transform carries local positions to world space and
 * back. The world methods chain the local ones with that transform step, so the cell arithmetic is
 * written once. The last function exposes the same conversions to reflection.
 */
#include "platform/tilemap/grid.h"

#include <cmath>

#include "platform/core/transform.h"
#include "platform/reflect/type_builder.h"

namespace platform {

namespace {
// Floors instead of casting, because a cast rounds towards zero: with size 1, -0.5 belongs to cell
// -1, but truncation would put it in cell 0. The zero test avoids a division by zero that the
// default z size of 0 would otherwise cause.
int ToCell(float local, float size) {
    if (size == 0.0f) return 0;
    return static_cast<int>(std::floor(local / size));
}
}  // namespace

// Gives the cell's minimum corner: with size (2, 2, 0), cell (3, -1, 5) starts at (6, -2, 0).
Vector3 Grid::CellToLocal(const Vector3Int& cell) const {
    return {cell.x * m_CellSize.x, cell.y * m_CellSize.y, cell.z * m_CellSize.z};
}

Vector3Int Grid::LocalToCell(const Vector3& local) const {
    return {ToCell(local.x, m_CellSize.x), ToCell(local.y, m_CellSize.y), ToCell(local.z, m_CellSize.z)};
}

// Adds the half cell on x and y but leaves z at the cell's lower face. With size (2, 2, 0), cell
// (3, -1, 0) has its centre at (7, -1, 0).
Vector3 Grid::GetCellCenterLocal(const Vector3Int& cell) const {
    return {(cell.x + 0.5f) * m_CellSize.x, (cell.y + 0.5f) * m_CellSize.y, cell.z * m_CellSize.z};
}

Vector3 Grid::CellToWorld(const Vector3Int& cell) const {
    return LocalToWorld(CellToLocal(cell));
}

Vector3Int Grid::WorldToCell(const Vector3& world) const {
    return LocalToCell(WorldToLocal(world));
}

Vector3 Grid::GetCellCenterWorld(const Vector3Int& cell) const {
    return LocalToWorld(GetCellCenterLocal(cell));
}

Vector3 Grid::LocalToWorld(const Vector3& local) const {
    return transform().TransformPoint(local);
}

Vector3 Grid::WorldToLocal(const Vector3& world) const {
    return transform().InverseTransformPoint(world);
}

void RegisterGridTypes() {
    Register<Grid>("Grid")
        .Base<Component>()
        .Doc("Rectangular cells without gaps in the object's space; converts between cells and positions.")
        .Enum<Grid::CellLayout>("CellLayout", {{"Rectangle", 0}})
        .Property("cellSize", &Grid::cellSize, &Grid::SetCellSize)
        .Serialized()
        .Property("cellGap", &Grid::cellGap)
        .Property("cellLayout", &Grid::cellLayout)
        .Method("CellToLocal", &Grid::CellToLocal, {"cell"})
        .Method("LocalToCell", &Grid::LocalToCell, {"local"})
        .Method("GetCellCenterLocal", &Grid::GetCellCenterLocal, {"cell"})
        .Method("CellToWorld", &Grid::CellToWorld, {"cell"})
        .Method("WorldToCell", &Grid::WorldToCell, {"world"})
        .Method("GetCellCenterWorld", &Grid::GetCellCenterWorld, {"cell"})
        .Method("LocalToWorld", &Grid::LocalToWorld, {"local"})
        .Method("WorldToLocal", &Grid::WorldToLocal, {"world"});
}

}  // namespace platform
