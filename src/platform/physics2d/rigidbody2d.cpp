/*
 * Keeps a 2D body's settings and mirrors them onto a Box2D body for as long as one exists.
 * Enabling the component adds it to the current physics scene; disabling or destroying takes it
 * out. Getters ask Body() first and fall back to the transform, pending values or zero, while
 * setters keep the value on this side and also push it to a live body. Angles are degrees here and
 * radians in Box2D, so they are converted on each crossing.
 */
#include "platform/physics2d/rigidbody2d.h"

#include <box2d/box2d.h>
#include <algorithm>

#include "platform/core/transform.h"
#include "platform/physics2d/physics_scene2d.h"
#include "platform/reflect/type_builder.h"

namespace platform {

namespace {
constexpr float kDegToRad = 0.017453292519943295f;
constexpr float kRadToDeg = 57.29577951308232f;
}  // namespace

// Holds the scene weakly, so a component that outlives its world skips the removal.
Rigidbody2D::~Rigidbody2D() {
    if (auto s = m_Scene.lock()) s->Remove(this);
}

// Copies the five settings only. The body pointer, scene, pending velocities and move target stay
// with each component; sharing m_Body would make two components drive one body.
Rigidbody2D& Rigidbody2D::operator=(const Rigidbody2D& o) {
    Behaviour::operator=(o);
    m_BodyType = o.m_BodyType;
    m_Drag = o.m_Drag;
    m_AngularDrag = o.m_AngularDrag;
    m_GravityScale = o.m_GravityScale;
    m_FreezeRotation = o.m_FreezeRotation;
    return *this;
}

// The scene owns the b2World and its bodies, so once the scene is gone m_Body dangles and must not
// be used.
b2Body* Rigidbody2D::Body() const {
    return m_Scene.expired() ? nullptr : m_Body;
}

void Rigidbody2D::OnEnable() {
    auto scene = PhysicsScene2D::Current();
    if (!scene) return;
    m_Scene = scene;
    scene->Add(this);
}

// Saves the velocities before Remove, while the body can still be read, so they become the pending
// values for the next one.
void Rigidbody2D::OnDisable() {
    if (auto s = m_Scene.lock()) {
        if (m_Body) {
            const b2Vec2 v = m_Body->GetLinearVelocity();
            m_PendingVelocity = {v.x, v.y};
            m_PendingAngularVelocity = m_Body->GetAngularVelocity() * kRadToDeg;
        }
        s->Remove(this);
    }
}

// Can run after OnDisable has already called Remove, so Remove has to accept a body it no longer
// holds. The reset keeps the destructor from calling it again.
void Rigidbody2D::OnDestroy() {
    if (auto s = m_Scene.lock()) s->Remove(this);
    m_Scene.reset();
}

// Pushes all settings at once. Box2D ignores an unchanged type or fixed rotation, so altering only
// the drag does not disturb the motion. Without a body the fields simply wait.
void Rigidbody2D::ApplySettings() {
    b2Body* b = Body();
    if (!b) return;
    b->SetType(m_BodyType == RigidbodyType2D::Dynamic     ? b2_dynamicBody
               : m_BodyType == RigidbodyType2D::Kinematic ? b2_kinematicBody
                                                          : b2_staticBody);
    b->SetLinearDamping(m_Drag);
    b->SetAngularDamping(m_AngularDrag);
    b->SetGravityScale(m_GravityScale);
    b->SetFixedRotation(m_FreezeRotation);
}

void Rigidbody2D::SetBodyType(RigidbodyType2D type) {
    m_BodyType = type;
    ApplySettings();
}
void Rigidbody2D::SetDrag(float drag) {
    m_Drag = std::max(drag, 0.0f);
    ApplySettings();
}
void Rigidbody2D::SetAngularDrag(float drag) {
    m_AngularDrag = std::max(drag, 0.0f);
    ApplySettings();
}
void Rigidbody2D::SetGravityScale(float scale) {
    m_GravityScale = scale;
    ApplySettings();
}
void Rigidbody2D::SetFreezeRotation(bool freeze) {
    m_FreezeRotation = freeze;
    ApplySettings();
}

Vector2 Rigidbody2D::position() const {
    if (b2Body* b = Body()) return {b->GetPosition().x, b->GetPosition().y};
    const Vector3 p = transform().position();
    return {p.x, p.y};
}

void Rigidbody2D::SetPosition(const Vector2& p) {
    Transform& t = transform();
    t.SetPosition({p.x, p.y, t.position().z});
    if (b2Body* b = Body()) {
        b->SetTransform({p.x, p.y}, b->GetAngle());
        // SetTransform alone does not wake a sleeping Box2D body.
        b->SetAwake(true);
        m_WrittenPosition = p;
    }
}

// Box2D does not wrap its angle, so a body that has spun one and a quarter turns gives 450 here.
float Rigidbody2D::rotation() const {
    if (b2Body* b = Body()) return b->GetAngle() * kRadToDeg;
    return transform().eulerAngles().z;
}

void Rigidbody2D::SetRotation(float degrees) {
    Transform& t = transform();
    const Vector3 e = t.eulerAngles();
    t.SetRotation(Quaternion::Euler({e.x, e.y, degrees}));
    if (b2Body* b = Body()) {
        b->SetTransform(b->GetPosition(), degrees * kDegToRad);
        m_WrittenAngle = degrees;
        // Read back from the transform, so the record is the rotation exactly as the transform
        // reports it.
        m_WrittenRotation = t.rotation();
    }
}

Vector2 Rigidbody2D::velocity() const {
    if (b2Body* b = Body()) return {b->GetLinearVelocity().x, b->GetLinearVelocity().y};
    return m_PendingVelocity;
}

void Rigidbody2D::SetVelocity(const Vector2& v) {
    m_PendingVelocity = v;
    if (b2Body* b = Body()) {
        b->SetLinearVelocity({v.x, v.y});
        b->SetAwake(true);
    }
}

float Rigidbody2D::angularVelocity() const {
    if (b2Body* b = Body()) return b->GetAngularVelocity() * kRadToDeg;
    return m_PendingAngularVelocity;
}

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond) {
    m_PendingAngularVelocity = degreesPerSecond;
    if (b2Body* b = Body()) b->SetAngularVelocity(degreesPerSecond * kDegToRad);
}

float Rigidbody2D::mass() const {
    b2Body* b = Body();
    return b ? b->GetMass() : 0.0f;
}

// Only records the target, so a second call before the step replaces the first.
void Rigidbody2D::MovePosition(const Vector2& position) {
    m_HasMove = true;
    m_MoveTarget = position;
}

// Acts at the centre of mass, so it adds no spin. Without a body the force is dropped, not kept as
// a velocity would be.
void Rigidbody2D::AddForce(const Vector2& force) {
    if (b2Body* b = Body()) b->ApplyForceToCenter({force.x, force.y}, true);
}

// The serialized properties are the same five settings that operator= copies; position, rotation
// and velocities are exposed but not marked.
GS_REGISTRATION {
    Register<Rigidbody2D>("Rigidbody2D")
        .Base<Behaviour>()
        .Doc("A 2D physics body; moves its object in the fixed step.")
        .Enum<RigidbodyType2D>("RigidbodyType2D", {{"Dynamic", 0}, {"Kinematic", 1}, {"Static", 2}})
        .Property("bodyType", &Rigidbody2D::bodyType, &Rigidbody2D::SetBodyType)
        .Serialized()
        .Property("position", &Rigidbody2D::position, &Rigidbody2D::SetPosition)
        .Property("rotation", &Rigidbody2D::rotation, &Rigidbody2D::SetRotation)
        .Property("velocity", &Rigidbody2D::velocity, &Rigidbody2D::SetVelocity)
        .Property("angularVelocity", &Rigidbody2D::angularVelocity, &Rigidbody2D::SetAngularVelocity)
        .Property("drag", &Rigidbody2D::drag, &Rigidbody2D::SetDrag)
        .Serialized()
        .Property("angularDrag", &Rigidbody2D::angularDrag, &Rigidbody2D::SetAngularDrag)
        .Serialized()
        .Property("gravityScale", &Rigidbody2D::gravityScale, &Rigidbody2D::SetGravityScale)
        .Serialized()
        .Property("freezeRotation", &Rigidbody2D::freezeRotation, &Rigidbody2D::SetFreezeRotation)
        .Serialized()
        .Property("mass", &Rigidbody2D::mass)
        .Method("MovePosition", &Rigidbody2D::MovePosition, {"position"})
        .Method("AddForce", &Rigidbody2D::AddForce, {"force"});
}

}  // namespace platform
