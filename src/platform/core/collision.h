#pragma once
// What a behaviour learns about a contact. There is no physics engine beneath: contacts are injected
// (World::QueueContact) by tests, input scripts or the components that test shapes themselves.
#include <vector>

#include "platform/core/ref.h"
#include "platform/math/vector2.h"
#include "platform/math/vector3.h"

namespace platform {

class SceneObject;
class Component;

// The other party of a trigger contact.
struct ColliderInfo {
    Ref<SceneObject> sceneObject;
    Ref<Component> collider;  // the collider-like component that was hit, if any
    bool isTrigger = false;
};

struct ContactPoint {
    Vector3 point;
    Vector3 normal;
};

struct Collision {
    ColliderInfo other;
    Vector3 relativeVelocity;
    std::vector<ContactPoint> contacts;
};

struct ContactPoint2D {
    Vector2 point;
    Vector2 normal;
};

struct Collision2D {
    ColliderInfo other;
    Vector2 relativeVelocity;
    std::vector<ContactPoint2D> contacts;
};

enum class ContactPhase { Enter, Stay, Exit };

// One queued notification for the behaviours on `target`.
struct ContactEvent {
    Ref<SceneObject> target;
    ContactPhase phase = ContactPhase::Enter;
    bool is2D = false;
    bool isTrigger = false;
    Collision collision;      // 3D collision, when !is2D && !isTrigger
    Collision2D collision2D;  // 2D collision, when is2D && !isTrigger
    ColliderInfo other;       // trigger partner, when isTrigger
};

}  // namespace platform
