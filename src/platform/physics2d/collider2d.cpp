/*
 * Keeps a collider's settings and its place in the physics scene. A setter only stores the value
 * and marks the shapes dirty; PhysicsScene2D::Sync rebuilds the fixtures before the next step or
 * query. Enabling joins the current scene, which is held weakly, and disabling or destroying
 * leaves it.
 */
#include "platform/physics2d/collider2d.h"

#include <box2d/box2d.h>

#include "platform/physics2d/physics_scene2d.h"
#include "platform/physics2d/rigidbody2d.h"
#include "platform/reflect/type_builder.h"

namespace platform {

Collider2D::~Collider2D() {
    if (auto s = m_Scene.lock()) s->Remove(this);
}

Collider2D& Collider2D::operator=(const Collider2D& o) {
    // Only settings are copied: the scene, fixtures and static body stay this collider's own, and
    // the dirty flag has them rebuilt from the new values.
    Behaviour::operator=(o);
    m_Offset = o.m_Offset;
    m_IsTrigger = o.m_IsTrigger;
    m_Density = o.m_Density;
    m_Friction = o.m_Friction;
    m_Bounciness = o.m_Bounciness;
    m_Dirty = true;
    return *this;
}

void Collider2D::Invalidate() {
    m_Dirty = true;
}

void Collider2D::SetOffset(const Vector2& offset) {
    m_Offset = offset;
    Invalidate();
}
void Collider2D::SetIsTrigger(bool trigger) {
    m_IsTrigger = trigger;
    Invalidate();
}
void Collider2D::SetDensity(float density) {
    m_Density = density;
    Invalidate();
}
void Collider2D::SetFriction(float friction) {
    m_Friction = friction;
    Invalidate();
}
void Collider2D::SetBounciness(float bounciness) {
    m_Bounciness = bounciness;
    Invalidate();
}

Rigidbody2D* Collider2D::attachedRigidbody() const {
    // There is no Sync here, so the answer is that of the last build. A static body made for the
    // collider carries no Rigidbody2D in its user data.
    if (m_Scene.expired() || m_Fixtures.empty() || m_OwnBody) return nullptr;
    return reinterpret_cast<Rigidbody2D*>(m_Fixtures.front()->GetBody()->GetUserData().pointer);
}

bool Collider2D::OverlapPoint(const Vector2& point) const {
    auto s = m_Scene.lock();
    if (!s) return false;
    // Sync can replace the contents of m_Fixtures, so it has to run before the loop. Edge shapes
    // have no inside, and Box2D's TestPoint is false for them.
    s->Sync();
    for (const b2Fixture* f : m_Fixtures)
        if (f->TestPoint({point.x, point.y})) return true;
    return false;
}

void Collider2D::OnEnable() {
    auto scene = PhysicsScene2D::Current();
    if (!scene) return;
    m_Scene = scene;
    scene->Add(this);
}

void Collider2D::OnDisable() {
    if (auto s = m_Scene.lock()) s->Remove(this);
}

void Collider2D::OnDestroy() {
    // Removing twice is harmless: after OnDisable there are no fixtures left to destroy and no
    // list entry to erase.
    if (auto s = m_Scene.lock()) s->Remove(this);
    m_Scene.reset();
}

void RegisterCollider2dTypes() {
    Register<Collider2D>("Collider2D")
        .Base<Behaviour>()
        .Doc("Base of the 2D colliders: offset, trigger flag and material.")
        .Property("offset", &Collider2D::offset, &Collider2D::SetOffset)
        .Serialized()
        .Property("isTrigger", &Collider2D::isTrigger, &Collider2D::SetIsTrigger)
        .Serialized()
        .Property("density", &Collider2D::density, &Collider2D::SetDensity)
        .Serialized()
        .Property("friction", &Collider2D::friction, &Collider2D::SetFriction)
        .Serialized()
        .Property("bounciness", &Collider2D::bounciness, &Collider2D::SetBounciness)
        .Serialized()
        .Property("attachedRigidbody", &Collider2D::attachedRigidbody)
        .Method("OverlapPoint", &Collider2D::OverlapPoint, {"point"});
}

}  // namespace platform
