#pragma once
// A box of `size` centred on the offset.
#include "platform/physics2d/collider2d.h"

namespace platform {

class BoxCollider2D : public Collider2D {
public:
    Vector2 size() const { return m_Size; }
    void SetSize(const Vector2& size);
    BoxCollider2D& operator=(const BoxCollider2D& o);

protected:
    std::vector<LocalShape> Shapes() const override;

private:
    Vector2 m_Size{1.0f, 1.0f};
};

}  // namespace platform
