#pragma once
// The standard easing set, as normalised curves: progress 0..1 in, eased progress out (0 at 0, 1 at 1).
#include <cstdint>

namespace platform {

// Values are fixed: scenes and scripts store eases as numbers.
enum class Ease : std::int32_t {
    Unset = 0,  // the scheduler's default (out-quad for value tweens, linear for sequences)
    Linear = 1,
    InSine = 2,
    OutSine = 3,
    InOutSine = 4,
    InQuad = 5,
    OutQuad = 6,
    InOutQuad = 7,
    InCubic = 8,
    OutCubic = 9,
    InOutCubic = 10,
    InQuart = 11,
    OutQuart = 12,
    InOutQuart = 13,
    InQuint = 14,
    OutQuint = 15,
    InOutQuint = 16,
    InExpo = 17,
    OutExpo = 18,
    InOutExpo = 19,
    InCirc = 20,
    OutCirc = 21,
    InOutCirc = 22,
    InElastic = 23,
    OutElastic = 24,
    InOutElastic = 25,
    InBack = 26,
    OutBack = 27,
    InOutBack = 28,
    InBounce = 29,
    OutBounce = 30,
    InOutBounce = 31,
};

class Easing {
public:
    // Back overshoot and elastic period of the curves below.
    static constexpr float kBackOvershoot = 1.70158f;
    static constexpr float kElasticPeriod = 0.3f;

    // Eased progress for t in 0..1 (t is clamped). Back and elastic curves leave 0..1 in between,
    // by design. Unset evaluates as Linear; callers resolve the default before.
    static float Evaluate(Ease ease, float t);

    static const char* Name(Ease ease);
};

}  // namespace platform
