/*
 * Computes eased values between a start s and an end e for a progress t, without keeping any state
 * between calls. Apart from linear and spring, each family has an in form, an out form and an
 * in-out form whose halves meet midway between s and e. Ease picks a curve by its number, and
 * RegisterTweenHelperTypes publishes the same numbers and functions for reflection, so the enum,
 * the table and the registration must stay in step.
 */
#include "ui/scroller/tween_helper.h"

#include <algorithm>
#include <cmath>

#include "platform/reflect/type_builder.h"

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kBack = 1.70158f;
constexpr float kBackInOut = 2.5949094f;  // 1.70158 x 1.525
constexpr float kPeriod = 0.3f;
// A quarter period puts the sine at -1 when its time argument is 0. That is what makes
// easeOutElastic start at s, easeInElastic arrive at e and the two halves of easeInOutElastic
// meet.
constexpr float kPhase = kPeriod / 4.0f;
}  // namespace

float TweenHelper::linear(float s, float e, float t) {
    return s + (e - s) * std::clamp(t, 0.0f, 1.0f);
}

float TweenHelper::spring(float s, float e, float t) {
    // Besides bounding the result, the clamp keeps 1 - u from going negative, where the fractional
    // power would give NaN.
    const float u = std::clamp(t, 0.0f, 1.0f);
    // The factor is 0 at u = 0 and 1 at u = 1 but passes 1 in between: at u = 0.5 it is about
    // 1.05, so the value overshoots e and comes back.
    const float v = (u + std::pow(1.0f - u, 2.2f) * std::sin(kPi * u * (0.2f + 2.5f * u * u * u))) *
                    (1.0f + 1.2f * (1.0f - u));
    return s + (e - s) * v;
}

float TweenHelper::easeInQuad(float s, float e, float t) {
    return (e - s) * t * t + s;
}
float TweenHelper::easeOutQuad(float s, float e, float t) {
    return -(e - s) * t * (t - 2.0f) + s;
}
float TweenHelper::easeInOutQuad(float s, float e, float t) {
    const float c = e - s;
    t *= 2.0f;
    if (t < 1.0f) return c / 2.0f * t * t + s;
    t -= 1.0f;
    // With t = 0.75 the doubled and shifted value is 0.5, and the result is s + 0.875c. At t = 0.5
    // it is 0, which gives s + c/2, the value the first half runs up to.
    return -c / 2.0f * (t * (t - 2.0f) - 1.0f) + s;
}

float TweenHelper::easeInCubic(float s, float e, float t) {
    return (e - s) * t * t * t + s;
}
float TweenHelper::easeOutCubic(float s, float e, float t) {
    // Shifting to -1..0 turns the cubic round so that it flattens towards e; t = 0.5 becomes -0.5
    // and gives 0.875 of the way.
    t -= 1.0f;
    return (e - s) * (t * t * t + 1.0f) + s;
}
float TweenHelper::easeInOutCubic(float s, float e, float t) {
    const float c = e - s;
    t *= 2.0f;
    if (t < 1.0f) return c / 2.0f * t * t * t + s;
    // The second half shifts by 2, not by 1 as in easeInOutQuad: the doubled t runs from 1 to 2,
    // so the cube runs from -1 to 0 and the sum from 1 to 2 before halving.
    t -= 2.0f;
    return c / 2.0f * (t * t * t + 2.0f) + s;
}

float TweenHelper::easeInQuart(float s, float e, float t) {
    return (e - s) * t * t * t * t + s;
}
float TweenHelper::easeOutQuart(float s, float e, float t) {
    t -= 1.0f;
    // An even power loses the sign of t - 1, so the leading minus and the -1 replace the +1 of the
    // cubic and quintic forms. For t = 0.5 this is -(0.0625 - 1) = 0.9375 of the way.
    return -(e - s) * (t * t * t * t - 1.0f) + s;
}
float TweenHelper::easeInOutQuart(float s, float e, float t) {
    const float c = e - s;
    t *= 2.0f;
    if (t < 1.0f) return c / 2.0f * t * t * t * t + s;
    t -= 2.0f;
    return -c / 2.0f * (t * t * t * t - 2.0f) + s;
}

float TweenHelper::easeInQuint(float s, float e, float t) {
    return (e - s) * t * t * t * t * t + s;
}
float TweenHelper::easeOutQuint(float s, float e, float t) {
    t -= 1.0f;
    return (e - s) * (t * t * t * t * t + 1.0f) + s;
}
float TweenHelper::easeInOutQuint(float s, float e, float t) {
    const float c = e - s;
    t *= 2.0f;
    if (t < 1.0f) return c / 2.0f * t * t * t * t * t + s;
    t -= 2.0f;
    // The odd power keeps its sign, so the form is that of easeInOutCubic: t = 0.75 gives
    // (-0.03125 + 2) / 2 = 0.984375 of the way.
    return c / 2.0f * (t * t * t * t * t + 2.0f) + s;
}

float TweenHelper::easeInSine(float s, float e, float t) {
    const float c = e - s;
    // A quarter cosine wave falls from 1 to 0, so -c moves up to 0 while c + s stays fixed; t =
    // 0.5 gives about 0.293 of the way.
    return -c * std::cos(t * (kPi / 2.0f)) + c + s;
}
float TweenHelper::easeOutSine(float s, float e, float t) {
    return (e - s) * std::sin(t * (kPi / 2.0f)) + s;
}
float TweenHelper::easeInOutSine(float s, float e, float t) {
    // Half a cosine wave covers both halves, so no branch is needed.
    return -(e - s) / 2.0f * (std::cos(kPi * t) - 1.0f) + s;
}

// No special case at 0 or 1: the value there is off by c x 2^-10, as the scroller has always had it.
float TweenHelper::easeInExpo(float s, float e, float t) {
    return (e - s) * std::pow(2.0f, 10.0f * (t - 1.0f)) + s;
}
float TweenHelper::easeOutExpo(float s, float e, float t) {
    return (e - s) * (1.0f - std::pow(2.0f, -10.0f * t)) + s;
}
float TweenHelper::easeInOutExpo(float s, float e, float t) {
    const float c = e - s;
    const float v = 2.0f * t - 1.0f;
    if (2.0f * t < 1.0f) return c / 2.0f * std::pow(2.0f, 10.0f * v) + s;
    // Each half scales its exponential by c/2, so the ends miss s and e by c/2048. At t = 0.5, v
    // is 0 and the result is exactly half way.
    return c / 2.0f * (2.0f - std::pow(2.0f, -10.0f * v)) + s;
}

float TweenHelper::easeInCirc(float s, float e, float t) {
    // Follows a quarter circle: t = 0.6 leaves a root of 0.8, so the value is 0.2 of the way.
    return -(e - s) * (std::sqrt(1.0f - t * t) - 1.0f) + s;
}
float TweenHelper::easeOutCirc(float s, float e, float t) {
    t -= 1.0f;
    return (e - s) * std::sqrt(1.0f - t * t) + s;
}
float TweenHelper::easeInOutCirc(float s, float e, float t) {
    const float c = e - s;
    t *= 2.0f;
    if (t < 1.0f) return -c / 2.0f * (std::sqrt(1.0f - t * t) - 1.0f) + s;
    t -= 2.0f;
    // The shifted t lies in -1..0, so the root grows from 0 to 1: t = 0.7 becomes -0.6 and gives
    // (0.8 + 1) / 2 = 0.9 of the way.
    return c / 2.0f * (std::sqrt(1.0f - t * t) + 1.0f) + s;
}

float TweenHelper::easeOutBounce(float s, float e, float t) {
    const float c = e - s;
    // Four parabolas share the factor 7.5625, which is 2.75 squared, so the first one reaches
    // exactly c at t = 1/2.75.
    if (t < 1.0f / 2.75f) return c * (7.5625f * t * t) + s;
    if (t < 2.0f / 2.75f) {
        // Centres the arc on its lowest point, 0.75 of the way. At either edge the shifted t is
        // 0.5/2.75 in size and adds 0.25, so the arc joins its neighbours at c. The later arcs do
        // the same with 0.0625 and 0.015625.
        t -= 1.5f / 2.75f;
        return c * (7.5625f * t * t + 0.75f) + s;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return c * (7.5625f * t * t + 0.9375f) + s;
    }
    t -= 2.625f / 2.75f;
    return c * (7.5625f * t * t + 0.984375f) + s;
}
float TweenHelper::easeInBounce(float s, float e, float t) {
    const float c = e - s;
    // Runs the out curve backwards from the far end. It is called with a start of 0, so s is added
    // just once, here.
    return c - easeOutBounce(0.0f, c, 1.0f - t) + s;
}
float TweenHelper::easeInOutBounce(float s, float e, float t) {
    const float c = e - s;
    if (t < 0.5f) return easeInBounce(0.0f, c, t * 2.0f) * 0.5f + s;
    // Both halves play a full curve at half height; the extra c/2 lifts the second to where the
    // first ended.
    return easeOutBounce(0.0f, c, t * 2.0f - 1.0f) * 0.5f + c * 0.5f + s;
}

float TweenHelper::easeInBack(float s, float e, float t) {
    // The bracket is negative until t is about 0.63, so the value first moves away from e: from 0
    // to 100, t = 0.5 gives about -8.8.
    return (e - s) * t * t * ((kBack + 1.0f) * t - kBack) + s;
}
float TweenHelper::easeOutBack(float s, float e, float t) {
    t -= 1.0f;
    // The same curve turned round, passing e before it settles: from 0 to 100, t = 0.5 gives about
    // 108.8.
    return (e - s) * (t * t * ((kBack + 1.0f) * t + kBack) + 1.0f) + s;
}
float TweenHelper::easeInOutBack(float s, float e, float t) {
    const float c = e - s;
    t *= 2.0f;
    // The larger constant makes up for the halved height: t = 0.25 still dips about 0.1c below s.
    if (t < 1.0f) return c / 2.0f * (t * t * ((kBackInOut + 1.0f) * t - kBackInOut)) + s;
    t -= 2.0f;
    return c / 2.0f * (t * t * ((kBackInOut + 1.0f) * t + kBackInOut) + 2.0f) + s;
}

// Amplitude c, period 0.3, phase 0.075 for all three, the in-out type included.
float TweenHelper::easeInElastic(float s, float e, float t) {
    const float c = e - s;
    // Without this test the formula would give s - c/2048 at t = 0, since 2^-10 is multiplied by a
    // sine of 0.5.
    if (t == 0.0f) return s;
    if (t == 1.0f) return e;
    const float v = t - 1.0f;
    return -(c * std::pow(2.0f, 10.0f * v) * std::sin((v - kPhase) * (2.0f * kPi) / kPeriod)) + s;
}
float TweenHelper::easeOutElastic(float s, float e, float t) {
    const float c = e - s;
    if (t == 0.0f) return s;
    // The decaying wave has not died out at t = 1; returning e drops the c/2048 that would be
    // left.
    if (t == 1.0f) return e;
    return c * std::pow(2.0f, -10.0f * t) * std::sin((t - kPhase) * (2.0f * kPi) / kPeriod) + c + s;
}
float TweenHelper::easeInOutElastic(float s, float e, float t) {
    const float c = e - s;
    if (t == 0.0f) return s;
    if (2.0f * t == 2.0f) return e;
    const float v = 2.0f * t - 1.0f;
    if (2.0f * t < 1.0f)
        return -0.5f * (c * std::pow(2.0f, 10.0f * v) * std::sin((v - kPhase) * (2.0f * kPi) / kPeriod)) + s;
    // At t = 0.5, v is 0 and the sine -1, giving s + c/2, the value the first half approaches.
    return c * std::pow(2.0f, -10.0f * v) * std::sin((v - kPhase) * (2.0f * kPi) / kPeriod) * 0.5f + c + s;
}

float TweenHelper::Ease(Type type, float s, float e, float t) {
    using F = float (*)(float, float, float);
    // Indexed by the number of Type, so the order must match the enum exactly; type 25 runs
    // easeOutBounce. The null entry only holds the place of immediate.
    static constexpr F kTable[] = {
        nullptr,       linear,         spring,          easeInQuad,  easeOutQuad,  easeInOutQuad,
        easeInCubic,   easeOutCubic,   easeInOutCubic,  easeInQuart, easeOutQuart, easeInOutQuart,
        easeInQuint,   easeOutQuint,   easeInOutQuint,  easeInSine,  easeOutSine,  easeInOutSine,
        easeInExpo,    easeOutExpo,    easeInOutExpo,   easeInCirc,  easeOutCirc,  easeInOutCirc,
        easeInBounce,  easeOutBounce,  easeInOutBounce, easeInBack,  easeOutBack,  easeInOutBack,
        easeInElastic, easeOutElastic, easeInOutElastic};
    const int i = static_cast<int>(type);
    // Catches 0 before the null entry could be called, and negative numbers or those from 33 up
    // before they index outside the table.
    if (i <= 0 || i >= static_cast<int>(std::size(kTable))) return e;
    return kTable[i](s, e, t);
}

void RegisterTweenHelperTypes() {
    using namespace platform;
    auto t = Register<TweenHelper>("TweenHelper");
    t.Static().Doc("The easing set of the scroller's animated jumps: (start, end, val) -> eased value.");
    // These pairs repeat the enum by hand, so a changed or added value has to be entered here as
    // well.
    t.Enum<TweenHelper::Type>(
        "Type",
        {{"immediate", 0},        {"linear", 1},         {"spring", 2},           {"easeInQuad", 3},
         {"easeOutQuad", 4},      {"easeInOutQuad", 5},  {"easeInCubic", 6},      {"easeOutCubic", 7},
         {"easeInOutCubic", 8},   {"easeInQuart", 9},    {"easeOutQuart", 10},    {"easeInOutQuart", 11},
         {"easeInQuint", 12},     {"easeOutQuint", 13},  {"easeInOutQuint", 14},  {"easeInSine", 15},
         {"easeOutSine", 16},     {"easeInOutSine", 17}, {"easeInExpo", 18},      {"easeOutExpo", 19},
         {"easeInOutExpo", 20},   {"easeInCirc", 21},    {"easeOutCirc", 22},     {"easeInOutCirc", 23},
         {"easeInBounce", 24},    {"easeOutBounce", 25}, {"easeInOutBounce", 26}, {"easeInBack", 27},
         {"easeOutBack", 28},     {"easeInOutBack", 29}, {"easeInElastic", 30},   {"easeOutElastic", 31},
         {"easeInOutElastic", 32}});
    t.StaticMethod("Ease", &TweenHelper::Ease, {"type", "start", "end", "val"});
// One name supplies both the registered string and the function pointer, so the two cannot differ.
// The macro relies on the local builder t.
#define GS_EASE(name) t.StaticMethod(#name, &TweenHelper::name, {"start", "end", "val"})
    GS_EASE(linear);
    GS_EASE(spring);
    GS_EASE(easeInQuad);
    GS_EASE(easeOutQuad);
    GS_EASE(easeInOutQuad);
    GS_EASE(easeInCubic);
    GS_EASE(easeOutCubic);
    GS_EASE(easeInOutCubic);
    GS_EASE(easeInQuart);
    GS_EASE(easeOutQuart);
    GS_EASE(easeInOutQuart);
    GS_EASE(easeInQuint);
    GS_EASE(easeOutQuint);
    GS_EASE(easeInOutQuint);
    GS_EASE(easeInSine);
    GS_EASE(easeOutSine);
    GS_EASE(easeInOutSine);
    GS_EASE(easeInExpo);
    GS_EASE(easeOutExpo);
    GS_EASE(easeInOutExpo);
    GS_EASE(easeInCirc);
    GS_EASE(easeOutCirc);
    GS_EASE(easeInOutCirc);
    GS_EASE(easeInBounce);
    GS_EASE(easeOutBounce);
    GS_EASE(easeInOutBounce);
    GS_EASE(easeInBack);
    GS_EASE(easeOutBack);
    GS_EASE(easeInOutBack);
    GS_EASE(easeInElastic);
    GS_EASE(easeOutElastic);
    GS_EASE(easeInOutElastic);
#undef GS_EASE
}
