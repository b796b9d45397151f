/*
 * Eases a position towards a target like a damped spring, carrying velocity between calls in the
 * caller's variable.
 */
#include "platform/math/vector3.h"

namespace platform {

Vector3 Vector3::SmoothDamp(const Vector3& current, Vector3 target, Vector3& currentVelocity,
                            float smoothTime, float maxSpeed, float deltaTime) {
    // The floor keeps omega finite.
    smoothTime = Mathf::Max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    // Approximates exp(-x): x = 1 gives 1 / 2.715, about 0.368.
    float expo = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    Vector3 change = current - target;
    Vector3 originalTarget = target;
    change = ClampMagnitude(change, maxSpeed * smoothTime);
    target = current - change;
    Vector3 temp = (currentVelocity + change * omega) * deltaTime;
    currentVelocity = (currentVelocity - temp * omega) * expo;
    Vector3 output = target + (change + temp) * expo;
    // Never overshoot the target.
    if (Dot(originalTarget - current, output - originalTarget) > 0.0f) {
        output = originalTarget;
        // The velocity ends at zero; the test avoids 0 / 0.
        currentVelocity = deltaTime > 0.0f ? (output - originalTarget) / deltaTime : zero();
    }
    return output;
}

}  // namespace platform
