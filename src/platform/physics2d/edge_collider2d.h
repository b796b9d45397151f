#pragma once
// An open chain of line segments through `points` (at least two).
#include <vector>

#include "platform/physics2d/collider2d.h"

namespace platform {

class EdgeCollider2D : public Collider2D {
public:
    const std::vector<Vector2>& points() const { return m_Points; }
    void SetPoints(const std::vector<Vector2>& points);
    EdgeCollider2D& operator=(const EdgeCollider2D& o);

protected:
    std::vector<LocalShape> Shapes() const override;

private:
    std::vector<Vector2> m_Points{{-0.5f, 0.0f}, {0.5f, 0.0f}};
};

}  // namespace platform
