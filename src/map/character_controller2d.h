#pragma once
// Moves a 2D body by a script-set movement with friction, and reports its velocity, acceleration and speed.
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/math/vector3.h"

namespace platform {
class Rigidbody2D;
class BoxCollider2D;
class CapsuleCollider2D;
class CircleCollider2D;
}  // namespace platform

class CharacterController2D : public platform::Behaviour {
public:
    platform::Vector3 Speed;
    platform::Vector3 Velocity;
    platform::Vector3 VelocityLastFrame;
    platform::Vector3 Acceleration;
    platform::Vector3 CurrentDirection;
    platform::Vector3 CurrentMovement;
    platform::Vector3 AddedForce;
    float Friction = 0.0f;

    bool hasRigidbody() const;
    bool boxColliderMissing() const { return mBoxColliderNull; }
    bool capsuleColliderMissing() const { return mCapsuleColliderNull; }
    bool circleColliderMissing() const { return mCircleColliderNull; }

    void Awake() override;
    void Update() override;
    void LateUpdate() override;
    void FixedUpdate() override;

    // Friction applied to CurrentMovement for one fixed step of dt.
    void ApplyFriction(float dt);
    // Two decimals, halves to even.
    static platform::Vector3 RoundSpeed(const platform::Vector3& v);

private:
    platform::Vector3 BodyPosition() const;

    platform::Ref<platform::Rigidbody2D> mRigidBody;
    platform::Ref<platform::BoxCollider2D> mBoxCollider;
    platform::Ref<platform::CapsuleCollider2D> mCapsuleCollider;
    platform::Ref<platform::CircleCollider2D> mCircleCollider;
    bool mBoxColliderNull = true;
    bool mCapsuleColliderNull = true;
    bool mCircleColliderNull = true;
    platform::Vector3 mPositionLastFrame;
};
