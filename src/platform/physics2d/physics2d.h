#pragma once
// The 2D physics settings and queries of the current world. The scene steps in every fixed step, after
// FixedUpdate; contact notifications of a step are then delivered in this order: every Enter, every Stay,
// every Exit, each group in the order the contacts began (ended, for Exit), each pair first to the object
// of the collider made first, then to the other. Triggers (a pair with a trigger in it) get the Trigger
// callbacks, other pairs the Collision ones.
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/math/vector2.h"

namespace platform {

class Collider2D;

struct RaycastHit2D {
    Collider2D* collider = nullptr;
    Vector2 point;
    Vector2 normal;
    float distance = 0.0f;
    float fraction = 0.0f;
    explicit operator bool() const { return collider != nullptr; }
};

class Physics2D {
public:
    static constexpr int kAllLayers = -1;

    static Vector2 gravity();
    static void SetGravity(const Vector2& g);
    static int velocityIterations();
    static void SetVelocityIterations(int n);
    static int positionIterations();
    static void SetPositionIterations(int n);

    // Layers are the scene objects' layers (0 to 31).
    static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layer1, int layer2);

    // Nearest hit along the ray (direction need not be unit); triggers are hit too unless queriesHitTriggers
    // is off.
    static RaycastHit2D Raycast(const Vector2& origin, const Vector2& direction,
                                float distance = std::numeric_limits<float>::infinity(),
                                int layerMask = kAllLayers);
    static std::vector<RaycastHit2D> RaycastAll(const Vector2& origin, const Vector2& direction,
                                                float distance = std::numeric_limits<float>::infinity(),
                                                int layerMask = kAllLayers);
    static Collider2D* OverlapPoint(const Vector2& point, int layerMask = kAllLayers);
    static Collider2D* OverlapCircle(const Vector2& point, float radius, int layerMask = kAllLayers);
    static std::vector<Collider2D*> OverlapCircleAll(const Vector2& point, float radius,
                                                     int layerMask = kAllLayers);
    static Collider2D* OverlapBox(const Vector2& point, const Vector2& size, float angle,
                                  int layerMask = kAllLayers);
    static std::vector<Collider2D*> OverlapBoxAll(const Vector2& point, const Vector2& size, float angle,
                                                  int layerMask = kAllLayers);
    static bool queriesHitTriggers();
    static void SetQueriesHitTriggers(bool hit);

    // Runs one step of `dt` seconds now (outside the frame loop: tests, tools). Brings shapes and bodies
    // up to date first and delivers the step's notifications after it.
    static void Simulate(float dt);
};

}  // namespace platform
