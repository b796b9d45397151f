/*
 * Builds a fan-shaped polygon from a radius, an angle and a point count and gives it to a 2D
 * polygon collider. The setters store a value and go through RefreshCollider, which has Points
 * compute the outline anew. Writing the fields directly changes nothing until RefreshCollider
 * runs.
 */
#include "anim/conical_collider.h"

#include <cmath>
#include <numbers>

#include "platform/core/scene_object.h"
#include "platform/physics2d/polygon_collider2d.h"
#include "platform/reflect/type_builder.h"

using namespace platform;

// Copies the settings without rebuilding the shape.
ConicalCollider& ConicalCollider::operator=(const ConicalCollider& o) {
    Behaviour::operator=(o);
    radius = o.radius;
    angle = o.angle;
    arcCount = o.arcCount;
    polygon = o.polygon;
    return *this;
}

// Angles are in degrees. Radius 4, angle 60 and 7 arc points give a step of 10, so the arc runs
// 30, 20, down to -30; its first point is about (3.46, 2), and with the origin there are 8 points.
// A count of zero or less leaves the origin alone.
std::vector<Vector2> ConicalCollider::Points(float radius, float angle, int arcCount) {
    std::vector<Vector2> points{{0, 0}};
    // With one arc point the step angle / (arcCount - 1) divides by zero; that point goes to +angle/2.
    float step = arcCount > 1 ? angle / static_cast<float>(arcCount - 1) : 0.0f;
    for (int i = 1; i <= arcCount; ++i) {
        float a = (angle / 2.0f - step * static_cast<float>(i - 1)) * std::numbers::pi_v<float> / 180.0f;
        points.push_back({std::cos(a) * radius, std::sin(a) * radius});
    }
    return points;
}

void ConicalCollider::RefreshCollider() {
    PolygonCollider2D* p = polygon.Get();
    // A collider found this way is not stored in polygon, so the lookup is repeated at each
    // refresh.
    if (!p) p = sceneObject().GetComponent<PolygonCollider2D>();
    if (!p) return;
    p->SetPoints(Points(radius, angle, arcCount));
}

void ConicalCollider::SetRadius(float val) {
    radius = val;
    RefreshCollider();
}

void ConicalCollider::SetAngle(float val) {
    angle = val;
    RefreshCollider();
}

void RegisterConicalColliderTypes() {
    Register<ConicalCollider>("ConicalCollider")
        .Base<Behaviour>()
        .Doc("A fan-shaped 2D trigger area.")
        .Field("radius", &ConicalCollider::radius)
        .Field("angle", &ConicalCollider::angle)
        .Field("arcCount", &ConicalCollider::arcCount)
        .Field("polygon", &ConicalCollider::polygon)
        .Method("SetRadius", &ConicalCollider::SetRadius, {"val"})
        .Method("SetAngle", &ConicalCollider::SetAngle, {"val"});
}
