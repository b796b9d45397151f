#pragma once
// Colour-grading settings of a world-space skeleton from the scripts: each finds (or adds) the grading
// component, sets one field and re-applies at once.
#include "platform/math/color.h"

namespace platform {
class SkeletonRenderer;
}

class SpineSkeletonExtention {
public:
    static void SetFillColor(platform::SkeletonRenderer* sa, const platform::Color& c);
    static void SetFillColorPhase(platform::SkeletonRenderer* sa, float v);
    static void SetAlpha(platform::SkeletonRenderer* sa, float a);
    static void SetSaturation(platform::SkeletonRenderer* sa, float s);
    static void SetBrightness(platform::SkeletonRenderer* sa, float b);
    static void SetHue(platform::SkeletonRenderer* sa, float h);
};
