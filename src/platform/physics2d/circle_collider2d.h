#pragma once
// A circle of `radius` centred on the offset.
#include "platform/physics2d/collider2d.h"

namespace platform {

class CircleCollider2D : public Collider2D {
public:
    float radius() const { return m_Radius; }
    void SetRadius(float radius);
    CircleCollider2D& operator=(const CircleCollider2D& o);

protected:
    std::vector<LocalShape> Shapes() const override;

private:
    float m_Radius = 0.5f;
};

}  // namespace platform
