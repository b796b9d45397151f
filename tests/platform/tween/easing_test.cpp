/*
 * Checks the easing curves as plain functions from progress to value, in three ways. Every listed
 * curve must meet fixed end points, a table pins single values in between, and each in form is
 * compared with its out form. The tests share no state beyond the constant list of curves, so they
 * can run in any order.
 */
#include "platform/tween/easing.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// Linear plus ten families in in, out and in-out form. The list is kept by hand: a new Ease value
// gets its end points checked only once it is added here.
constexpr Ease kAll[] = {
    Ease::Linear,       Ease::InSine,  Ease::OutSine,  Ease::InOutSine,  Ease::InQuad,    Ease::OutQuad,
    Ease::InOutQuad,    Ease::InCubic, Ease::OutCubic, Ease::InOutCubic, Ease::InQuart,   Ease::OutQuart,
    Ease::InOutQuart,   Ease::InQuint, Ease::OutQuint, Ease::InOutQuint, Ease::InExpo,    Ease::OutExpo,
    Ease::InOutExpo,    Ease::InCirc,  Ease::OutCirc,  Ease::InOutCirc,  Ease::InElastic, Ease::OutElastic,
    Ease::InOutElastic, Ease::InBack,  Ease::OutBack,  Ease::InOutBack,  Ease::InBounce,  Ease::OutBounce,
    Ease::InOutBounce,
};

TEST(Easing, EveryCurveStartsAtZeroAndEndsAtOne) {
    for (Ease ease : kAll) {
        SCOPED_TRACE(Easing::Name(ease));
        EXPECT_NEAR(Easing::Evaluate(ease, 0.0f), 0.0f, 1e-6f);
        EXPECT_NEAR(Easing::Evaluate(ease, 1.0f), 1.0f, 1e-6f);
        // Outside 0..1 the progress is clamped.
        EXPECT_NEAR(Easing::Evaluate(ease, -0.5f), 0.0f, 1e-6f);
        EXPECT_NEAR(Easing::Evaluate(ease, 1.5f), 1.0f, 1e-6f);
    }
}

TEST(Easing, KnownValuesInBetween) {
    struct Case {
        const char* name;
        Ease ease;
        float t;
        float expected;
    };
    // The values follow from the curve formulas. In-out-quad gives 2 * 0.25^2 = 0.125 in its first
    // half and 1 - 2 * 0.25^2 = 0.875 in its second; in-circ at 0.6 gives 1 - sqrt(1 - 0.36) =
    // 0.2. The back and elastic rows leave 0..1, so the result itself must not be clamped.
    const Case cases[] = {
        {"linear", Ease::Linear, 0.3f, 0.3f},
        {"in-quad", Ease::InQuad, 0.5f, 0.25f},
        {"out-quad", Ease::OutQuad, 0.5f, 0.75f},
        {"in-out-quad first half", Ease::InOutQuad, 0.25f, 0.125f},
        {"in-out-quad second half", Ease::InOutQuad, 0.75f, 0.875f},
        {"in-cubic", Ease::InCubic, 0.5f, 0.125f},
        {"out-cubic", Ease::OutCubic, 0.5f, 0.875f},
        {"in-out-cubic middle", Ease::InOutCubic, 0.5f, 0.5f},
        {"in-quart", Ease::InQuart, 0.5f, 0.0625f},
        {"out-quint", Ease::OutQuint, 0.5f, 0.96875f},
        {"in-sine", Ease::InSine, 0.5f, 0.29289322f},
        {"out-sine", Ease::OutSine, 0.5f, 0.70710677f},
        {"in-out-sine", Ease::InOutSine, 0.25f, 0.14644661f},
        {"in-expo", Ease::InExpo, 0.5f, 0.03125f},
        {"out-expo", Ease::OutExpo, 0.5f, 0.96875f},
        {"in-circ", Ease::InCirc, 0.6f, 0.2f},
        {"out-circ", Ease::OutCirc, 0.4f, 0.8f},
        {"in-back overshoots below zero", Ease::InBack, 0.5f, -0.0876975f},
        {"out-back overshoots above one", Ease::OutBack, 0.5f, 1.0876975f},
        {"in-out-back middle", Ease::InOutBack, 0.5f, 0.5f},
        {"out-bounce", Ease::OutBounce, 0.5f, 0.765625f},
        {"in-bounce", Ease::InBounce, 0.5f, 0.234375f},
        {"in-out-bounce middle", Ease::InOutBounce, 0.5f, 0.5f},
        {"out-elastic quarter period", Ease::OutElastic, 0.075f + 0.075f, 1.0f + 0.35355339f},
        {"in-out-elastic middle", Ease::InOutElastic, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        // Names the table row in a failure message, since all rows share one expectation.
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(Easing::Evaluate(c.ease, c.t), c.expected, 1e-5f);
    }
}

TEST(Easing, InAndOutFormsMirrorEachOther) {
    const Ease pairs[][2] = {{Ease::InQuad, Ease::OutQuad},     {Ease::InCubic, Ease::OutCubic},
                             {Ease::InSine, Ease::OutSine},     {Ease::InExpo, Ease::OutExpo},
                             {Ease::InCirc, Ease::OutCirc},     {Ease::InBack, Ease::OutBack},
                             {Ease::InBounce, Ease::OutBounce}, {Ease::InElastic, Ease::OutElastic}};
    // The rule is in(t) = 1 - out(1 - t). For quad at 0.1, in gives 0.01 and out at 0.9 gives
    // 0.99.
    for (const auto& pair : pairs) {
        SCOPED_TRACE(Easing::Name(pair[0]));
        for (float t : {0.1f, 0.37f, 0.5f, 0.81f})
            EXPECT_NEAR(Easing::Evaluate(pair[0], t), 1.0f - Easing::Evaluate(pair[1], 1.0f - t), 1e-5f);
    }
}

}  // namespace
}  // namespace platform
