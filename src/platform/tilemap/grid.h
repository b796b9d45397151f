#pragma once
// A rectangular cell layout with no gap between cells, in the space of the object's transform.
//
// Cell (x, y, z) covers the local box [x·sx, (x+1)·sx) × [y·sy, (y+1)·sy) × [z·sz, (z+1)·sz); a zero
// cell-size component maps every coordinate on that axis to cell 0.
#include "platform/core/component.h"
#include "platform/math/vector3.h"
#include "platform/math/vector3_int.h"

namespace platform {

class Grid : public Component {
public:
    enum class CellLayout { Rectangle = 0 };

    Vector3 cellSize() const { return m_CellSize; }
    void SetCellSize(const Vector3& size) { m_CellSize = size; }
    // Fixed: cells touch.
    Vector3 cellGap() const { return Vector3::zero(); }
    CellLayout cellLayout() const { return CellLayout::Rectangle; }

    Vector3 CellToLocal(const Vector3Int& cell) const;
    Vector3Int LocalToCell(const Vector3& local) const;
    Vector3 GetCellCenterLocal(const Vector3Int& cell) const;
    Vector3 CellToWorld(const Vector3Int& cell) const;
    Vector3Int WorldToCell(const Vector3& world) const;
    Vector3 GetCellCenterWorld(const Vector3Int& cell) const;
    Vector3 LocalToWorld(const Vector3& local) const;
    Vector3 WorldToLocal(const Vector3& world) const;

private:
    Vector3 m_CellSize{1.0f, 1.0f, 0.0f};
};

}  // namespace platform
