#pragma once
// A simple polygon (corners in order, either winding); concave ones are split into triangles.
#include <vector>

#include "platform/physics2d/collider2d.h"

namespace platform {

class PolygonCollider2D : public Collider2D {
public:
    const std::vector<Vector2>& points() const { return m_Points; }
    // Fewer than three distinct corners make no shape.
    void SetPoints(const std::vector<Vector2>& points);
    PolygonCollider2D& operator=(const PolygonCollider2D& o);

protected:
    std::vector<LocalShape> Shapes() const override;

private:
    std::vector<Vector2> m_Points{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
};

}  // namespace platform
