#pragma once
// A fan-shaped 2D trigger area: a polygon from the origin through arcCount points on an arc of `radius`
// spanning `angle` degrees about the local x axis. Only SetRadius and SetAngle rebuild the shape.
#include <cstdint>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/math/vector2.h"

namespace platform {
class PolygonCollider2D;
}

class ConicalCollider : public platform::Behaviour {
public:
    ConicalCollider() = default;
    ConicalCollider& operator=(const ConicalCollider& o);

    float radius = 4.0f;
    float angle = 60.0f;
    std::int32_t arcCount = 7;
    platform::Ref<platform::PolygonCollider2D> polygon;

    void SetRadius(float val);
    void SetAngle(float val);
    void RefreshCollider();
    // The shape's points: the origin, then the arc from +angle/2 down to -angle/2.
    static std::vector<platform::Vector2> Points(float radius, float angle, int arcCount);
};
