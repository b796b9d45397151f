/*
 * Holds the spring step and the power-of-two searches, none of which keeps state between calls.
 */
#include "platform/math/mathf.h"

namespace platform {

float Mathf::SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                        float deltaTime) {
    smoothTime = Max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    // Polynomial approximation of exp(-x), the decay over this step.
    float expo = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float originalTarget = target;
    float maxChange = maxSpeed * smoothTime;
    change = Clamp(change, -maxChange, maxChange);
    // When the distance was capped, the spring chases this nearer point instead of the real
    // target.
    target = current - change;
    float temp = (currentVelocity + omega * change) * deltaTime;
    currentVelocity = (currentVelocity - omega * temp) * expo;
    float output = target + (change + temp) * expo;
    // Never overshoot the target.
    if ((originalTarget - current > 0.0f) == (output > originalTarget)) {
        output = originalTarget;
        currentVelocity = deltaTime > 0.0f ? (output - originalTarget) / deltaTime : 0.0f;
    }
    return output;
}

int Mathf::NextPowerOfTwo(int v) {
    if (v <= 0) return 0;
    // Subtracting first keeps exact powers: 8 becomes 7, fills to 7 and returns 8, while 5 becomes
    // 4, fills to 7 and also returns 8.
    unsigned u = static_cast<unsigned>(v) - 1;
    u |= u >> 1;
    u |= u >> 2;
    u |= u >> 4;
    u |= u >> 8;
    u |= u >> 16;
    return static_cast<int>(u + 1);
}

int Mathf::ClosestPowerOfTwo(int v) {
    if (v <= 0) return 0;
    int next = NextPowerOfTwo(v);
    int prev = next >> 1;
    // A tie goes up: 6 is 2 away from both 4 and 8 and gives 8.
    return (v - prev) < (next - v) ? prev : next;
}

}  // namespace platform
