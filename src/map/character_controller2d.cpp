// Velocity and acceleration come from how far the body's transform moved between frames, so they are
// meaningful from the second frame. A frame of zero delta time leaves them as they were: the division would
// only give infinities.
#include "map/character_controller2d.h"

#include <algorithm>
#include <cmath>

#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/physics2d/box_collider2d.h"
#include "platform/physics2d/capsule_collider2d.h"
#include "platform/physics2d/circle_collider2d.h"
#include "platform/physics2d/rigidbody2d.h"
#include "platform/reflect/type_builder.h"

using platform::Vector3;

void CharacterController2D::Awake() {
    CurrentDirection = transform().forward();
    mRigidBody = platform::Ref<platform::Rigidbody2D>(GetComponent<platform::Rigidbody2D>());
    mBoxCollider = platform::Ref<platform::BoxCollider2D>(GetComponent<platform::BoxCollider2D>());
    mCapsuleCollider =
        platform::Ref<platform::CapsuleCollider2D>(GetComponent<platform::CapsuleCollider2D>());
    mCircleCollider = platform::Ref<platform::CircleCollider2D>(GetComponent<platform::CircleCollider2D>());
    // These flags are taken once, here; a collider added or removed later does not change what the
    // colliderMissing methods report.
    mBoxColliderNull = !mBoxCollider;
    mCapsuleColliderNull = !mCapsuleCollider;
    mCircleColliderNull = !mCircleCollider;
    // Seeds the first measurement, which would otherwise count the distance from the initial value
    // of mPositionLastFrame as movement. It has to follow the mRigidBody lookup, because
    // BodyPosition prefers the rigid body's transform.
    mPositionLastFrame = BodyPosition();
}

bool CharacterController2D::hasRigidbody() const {
    return static_cast<bool>(mRigidBody);
}

Vector3 CharacterController2D::BodyPosition() const {
    platform::Rigidbody2D* rb = mRigidBody.Get();
    return rb ? rb->transform().position() : transform().position();
}

void CharacterController2D::Update() {
    const float dt = platform::Time::deltaTime();
    if (dt == 0.0f) return;
    // Both previous values are written by LateUpdate, so this has to run before it in a frame.
    // With dt 0.02, a move of 0.1 gives a velocity of 5; if the last velocity was 4, the
    // acceleration is 50.
    Velocity = (BodyPosition() - mPositionLastFrame) / dt;
    Acceleration = (Velocity - VelocityLastFrame) / dt;
}

// Works in double so that the scaling adds no float error before the rounding: 0.125 becomes 12.5,
// then 12, then 0.12, while 0.375 becomes 0.38.
Vector3 CharacterController2D::RoundSpeed(const Vector3& v) {
    // nearbyint rounds halves to even under the default rounding mode.
    const auto r = [](float c) { return static_cast<float>(std::nearbyint(double(c) * 100.0) / 100.0); };
    return {r(v.x), r(v.y), r(v.z)};
}

void CharacterController2D::LateUpdate() {
    const float len = CurrentMovement.magnitude();
    // A movement too short to normalise gives a zero direction instead of a division by almost
    // nothing.
    CurrentDirection = len < 0.00001f ? Vector3::zero() : CurrentMovement / len;
    VelocityLastFrame = Velocity;
    const float dt = platform::Time::deltaTime();
    const Vector3 position = BodyPosition();
    if (dt != 0.0f) Speed = (position - mPositionLastFrame) / dt;
    Speed = RoundSpeed(Speed);
    // Stored last, since Speed above still needs the old position; the next Update measures from
    // here.
    mPositionLastFrame = position;
}

// Above 1, Friction divides the movement once per call whatever dt is: with 2, a movement of 8
// goes to 4, then 2. Between 0 and 1 it closes part of the gap to the measured Speed: with 0.5 and
// dt 0.02 that part is 0.01, so 10 against a Speed of 0 becomes 9.9. The clamp stops a long step
// from overshooting Speed. At 0, at 1 and below 0 the movement stays as it is.
void CharacterController2D::ApplyFriction(float dt) {
    if (Friction > 1.0f)
        CurrentMovement = CurrentMovement / Friction;
    else if (Friction > 0.0f && Friction < 1.0f)
        CurrentMovement = Speed + (CurrentMovement - Speed) * std::clamp(dt * Friction, 0.0f, 1.0f);
}

void CharacterController2D::FixedUpdate() {
    const float dt = platform::Time::fixedDeltaTime();
    // Runs before the body check, so CurrentMovement decays even on an object without a rigid
    // body.
    ApplyFriction(dt);
    platform::Rigidbody2D* rb = mRigidBody.Get();
    if (!rb) return;
    // AddedForce acts as an extra velocity and is not reset here. A movement of 3 plus a force of
    // 1 over 0.02 s shifts the body by 0.08; z is ignored.
    const Vector3 move = CurrentMovement + AddedForce;
    const platform::Vector2 p = rb->position();
    rb->MovePosition({p.x + move.x * dt, p.y + move.y * dt});
}

GS_REGISTRATION {
    using namespace platform;
    Register<CharacterController2D>("CharacterController2D")
        .Base<Behaviour>()
        .Doc("Moves the 2D body by CurrentMovement with friction; reports velocity, acceleration and speed.")
        .Field("Speed", &CharacterController2D::Speed)
        .Field("Velocity", &CharacterController2D::Velocity)
        .Field("VelocityLastFrame", &CharacterController2D::VelocityLastFrame)
        .Field("Acceleration", &CharacterController2D::Acceleration)
        .Field("CurrentDirection", &CharacterController2D::CurrentDirection)
        .Field("CurrentMovement", &CharacterController2D::CurrentMovement)
        .Field("AddedForce", &CharacterController2D::AddedForce)
        .Field("Friction", &CharacterController2D::Friction)
        .Serialized();
}
