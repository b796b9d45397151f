#pragma once
// Geometric tests between positions (a transform's world position or a point): circle, ring, sector,
// square and triangle. Distances are 3D; bounds are inclusive; angles are in degrees.
#include "platform/math/vector3.h"

namespace platform {
class Transform;
}

class RangeCheck {
public:
    static bool CircleRange(const platform::Transform& self, const platform::Transform& target,
                            float maxDistance);
    static bool CircleRange(const platform::Transform& self, const platform::Vector3& target,
                            float maxDistance);
    static bool CircleRange(const platform::Vector3& self, const platform::Transform& target,
                            float maxDistance);
    static bool CircleRange(const platform::Vector3& self, const platform::Vector3& target,
                            float maxDistance);
    static bool CircleRange(const platform::Transform& self, const platform::Transform& target,
                            float minDistance, float maxDistance);
    static bool CircleRange(const platform::Transform& self, const platform::Vector3& target,
                            float minDistance, float maxDistance);
    static bool CircleRange(const platform::Vector3& self, const platform::Transform& target,
                            float minDistance, float maxDistance);
    static bool CircleRange(const platform::Vector3& self, const platform::Vector3& target, float minDistance,
                            float maxDistance);
    // Within maxAngle / 2 of self's forward axis and within the distances.
    static bool CurveRange(const platform::Transform& self, const platform::Vector3& target,
                           float maxDistance, float maxAngle);
    static bool CurveRange(const platform::Transform& self, const platform::Vector3& target,
                           float minDistance, float maxDistance, float maxAngle);
    // |dx| <= maxWidth / 2 and |dy| <= maxHeight / 2 on the world axes.
    static bool SquareRange(const platform::Transform& self, const platform::Vector3& target, float maxWidth,
                            float maxHeight);
    // Inside the isosceles triangle with apex self, apex angle maxAngle and legs maxDistance.
    static bool TriangleRange(const platform::Transform& self, const platform::Vector3& target,
                              float maxDistance, float maxAngle);

    // Degrees between two directions; 0 when either is shorter than 0.00001.
    static float Angle(const platform::Vector3& from, const platform::Vector3& to);
};
