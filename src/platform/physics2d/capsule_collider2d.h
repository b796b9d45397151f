#pragma once
// A capsule filling `size`: two half-circles joined by a box, standing (Vertical) or lying (Horizontal).
#include "platform/physics2d/collider2d.h"

namespace platform {

enum class CapsuleDirection2D { Vertical = 0, Horizontal = 1 };

class CapsuleCollider2D : public Collider2D {
public:
    Vector2 size() const { return m_Size; }
    void SetSize(const Vector2& size);
    CapsuleDirection2D direction() const { return m_Direction; }
    void SetDirection(CapsuleDirection2D direction);
    CapsuleCollider2D& operator=(const CapsuleCollider2D& o);

protected:
    std::vector<LocalShape> Shapes() const override;

private:
    Vector2 m_Size{0.5f, 1.0f};
    CapsuleDirection2D m_Direction = CapsuleDirection2D::Vertical;
};

}  // namespace platform
