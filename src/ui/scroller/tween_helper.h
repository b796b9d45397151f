/*
 * Offers easing curves as plain float functions, with an enum that numbers them so that a choice
 * of curve can be kept as an integer. Ease forwards the three values unchanged to the chosen
 * curve. Nothing is remembered between calls, so a caller running an animation keeps start and end
 * fixed and supplies a new val for each step.
 */
#pragma once
// The easing set of the recycling scroller's animated jumps: one function per type, each (start, end, val)
// with progress val in 0..1. Type values are fixed; scripts pass the numbers.
#include <cstdint>

class TweenHelper {
public:
    // The numbers run from 0 without gaps because Ease uses them as table indexes. A new curve
    // belongs after 32; putting one in the middle would change what stored numbers select.
    enum class Type : std::int32_t {
        // Has no function of its own: Ease returns end for it even when val is 0.
        immediate = 0,
        linear = 1,
        spring = 2,
        easeInQuad = 3,
        easeOutQuad = 4,
        easeInOutQuad = 5,
        easeInCubic = 6,
        easeOutCubic = 7,
        easeInOutCubic = 8,
        easeInQuart = 9,
        easeOutQuart = 10,
        easeInOutQuart = 11,
        easeInQuint = 12,
        easeOutQuint = 13,
        easeInOutQuint = 14,
        easeInSine = 15,
        easeOutSine = 16,
        easeInOutSine = 17,
        easeInExpo = 18,
        easeOutExpo = 19,
        easeInOutExpo = 20,
        easeInCirc = 21,
        easeOutCirc = 22,
        easeInOutCirc = 23,
        easeInBounce = 24,
        easeOutBounce = 25,
        easeInOutBounce = 26,
        easeInBack = 27,
        easeOutBack = 28,
        easeInOutBack = 29,
        easeInElastic = 30,
        easeOutElastic = 31,
        easeInOutElastic = 32,
    };

    // The eased value for a type; `immediate` (and an unknown type) gives end.
    static float Ease(Type type, float start, float end, float val);

    // linear and spring clamp val to 0..1; the other curves compute with it as given.
    static float linear(float start, float end, float val);
    static float spring(float start, float end, float val);
    // Higher powers hold back longer: from 0 to 100 at val 0.5, the in forms from quad to quint
    // give 25, 12.5, 6.25 and 3.125.
    static float easeInQuad(float start, float end, float val);
    static float easeOutQuad(float start, float end, float val);
    static float easeInOutQuad(float start, float end, float val);
    static float easeInCubic(float start, float end, float val);
    static float easeOutCubic(float start, float end, float val);
    static float easeInOutCubic(float start, float end, float val);
    static float easeInQuart(float start, float end, float val);
    static float easeOutQuart(float start, float end, float val);
    static float easeInOutQuart(float start, float end, float val);
    static float easeInQuint(float start, float end, float val);
    static float easeOutQuint(float start, float end, float val);
    static float easeInOutQuint(float start, float end, float val);
    static float easeInSine(float start, float end, float val);
    static float easeOutSine(float start, float end, float val);
    static float easeInOutSine(float start, float end, float val);
    // The ends are not all exact: from 0 to 1024, easeInExpo starts at 1 and easeOutExpo stops at
    // 1023.
    static float easeInExpo(float start, float end, float val);
    static float easeOutExpo(float start, float end, float val);
    static float easeInOutExpo(float start, float end, float val);
    // Keep val within 0..1 for the three circ curves; beyond it a square root can go negative and
    // return NaN.
    static float easeInCirc(float start, float end, float val);
    static float easeOutCirc(float start, float end, float val);
    static float easeInOutCirc(float start, float end, float val);
    // For val in 0..1 the bounce curves change direction several times but stay between start and
    // end.
    static float easeInBounce(float start, float end, float val);
    static float easeOutBounce(float start, float end, float val);
    static float easeInOutBounce(float start, float end, float val);
    // The back and elastic curves leave the range between start and end on the way, so whoever
    // uses the value must accept that.
    static float easeInBack(float start, float end, float val);
    static float easeOutBack(float start, float end, float val);
    static float easeInOutBack(float start, float end, float val);
    static float easeInElastic(float start, float end, float val);
    static float easeOutElastic(float start, float end, float val);
    static float easeInOutElastic(float start, float end, float val);
};
