#pragma once
// A 2D body over the physics scene of the current world. Its colliders are the Collider2D components on its
// object and below it. The transform is read before each fixed step (when something else moved it) and
// written after it.
#include <cstdint>
#include <memory>

#include "platform/core/behaviour.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector2.h"

class b2Body;

namespace platform {

class PhysicsScene2D;

enum class RigidbodyType2D { Dynamic = 0, Kinematic = 1, Static = 2 };

class Rigidbody2D : public Behaviour {
public:
    Rigidbody2D() = default;
    ~Rigidbody2D() override;
    Rigidbody2D& operator=(const Rigidbody2D& o);

    RigidbodyType2D bodyType() const { return m_BodyType; }
    void SetBodyType(RigidbodyType2D type);
    Vector2 position() const;
    void SetPosition(const Vector2& p);
    // Degrees about z.
    float rotation() const;
    void SetRotation(float degrees);
    Vector2 velocity() const;
    void SetVelocity(const Vector2& v);
    float angularVelocity() const;  // degrees per second
    void SetAngularVelocity(float degreesPerSecond);
    float drag() const { return m_Drag; }
    void SetDrag(float drag);
    float angularDrag() const { return m_AngularDrag; }
    void SetAngularDrag(float drag);
    float gravityScale() const { return m_GravityScale; }
    void SetGravityScale(float scale);
    bool freezeRotation() const { return m_FreezeRotation; }
    void SetFreezeRotation(bool freeze);
    float mass() const;

    // Reaches `position` by the end of the next fixed step, moving through it (contacts happen on the way);
    // the velocity the body had is kept.
    void MovePosition(const Vector2& position);
    void AddForce(const Vector2& force);

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class PhysicsScene2D;
    void ApplySettings();
    b2Body* Body() const;

    RigidbodyType2D m_BodyType = RigidbodyType2D::Dynamic;
    float m_Drag = 0.0f;
    float m_AngularDrag = 0.05f;
    float m_GravityScale = 1.0f;
    bool m_FreezeRotation = false;
    // Values set while the body does not exist yet, applied when it is made.
    Vector2 m_PendingVelocity;
    float m_PendingAngularVelocity = 0.0f;
    bool m_HasMove = false;
    Vector2 m_MoveTarget;

    std::weak_ptr<PhysicsScene2D> m_Scene;
    b2Body* m_Body = nullptr;
    Vector2 m_WrittenPosition;
    float m_WrittenAngle = 0.0f;
    Quaternion m_WrittenRotation;
};

}  // namespace platform
