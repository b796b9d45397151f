#pragma once
// Base of the 2D colliders: offset, trigger flag, material. The shapes are (re)made before the next fixed
// step or query after anything that shapes them changed, on the Rigidbody2D of the object or of an
// ancestor, or on a static body of their own when there is none.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/math/vector2.h"

class b2Body;
class b2Fixture;
class b2Shape;

namespace platform {

class PhysicsScene2D;
class Rigidbody2D;

class Collider2D : public Behaviour {
public:
    Collider2D() = default;
    ~Collider2D() override;
    Collider2D& operator=(const Collider2D& o);

    Vector2 offset() const { return m_Offset; }
    void SetOffset(const Vector2& offset);
    bool isTrigger() const { return m_IsTrigger; }
    void SetIsTrigger(bool trigger);
    float density() const { return m_Density; }
    void SetDensity(float density);
    float friction() const { return m_Friction; }
    void SetFriction(float friction);
    float bounciness() const { return m_Bounciness; }
    void SetBounciness(float bounciness);

    // The body the shapes hang on (null for a collider on its own static body, or before the first step).
    Rigidbody2D* attachedRigidbody() const;
    // Whether the world point lies inside one of the shapes.
    bool OverlapPoint(const Vector2& point) const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

protected:
    // Shapes in the collider's own space (offset applied by the subclass through offset()).
    struct LocalShape {
        enum Kind { Circle, Polygon, Chain } kind = Polygon;
        std::vector<Vector2> points;  // polygon corners (convex) or chain points
        Vector2 center;               // circle centre
        float radius = 0.0f;          // circle radius
    };
    virtual std::vector<LocalShape> Shapes() const = 0;
    // Marks the shapes for remaking.
    void Invalidate();

private:
    friend class PhysicsScene2D;

    Vector2 m_Offset;
    bool m_IsTrigger = false;
    float m_Density = 1.0f;
    float m_Friction = 0.4f;
    float m_Bounciness = 0.0f;

    std::weak_ptr<PhysicsScene2D> m_Scene;
    std::vector<b2Fixture*> m_Fixtures;
    b2Body* m_OwnBody = nullptr;  // static body when no Rigidbody2D carries the collider
    bool m_Dirty = true;
    // Whether a behaviour on the object takes contacts, as last found (see PhysicsScene2D::HasListener).
    std::uint32_t m_ListenStep = 0;
    std::uintptr_t m_ListenSignature = 0;
    bool m_Listens = false;
};

}  // namespace platform
