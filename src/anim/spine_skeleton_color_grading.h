#pragma once
// Colour grading of a world-space skeleton: the tint goes to the skeleton, fill colour (its alpha the fill
// phase), hue, saturation and brightness go to the mesh renderer's property block when its material is a
// colour-grading material (has "_Hue"), so graded skeletons keep sharing one material.
#include <cstdint>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/math/color.h"

namespace platform {
class SkeletonRenderer;
}

class SpineSkeletonColorGrading : public platform::Behaviour {
public:
    SpineSkeletonColorGrading() = default;
    SpineSkeletonColorGrading& operator=(const SpineSkeletonColorGrading& o);

    platform::Color color = platform::Color::white();
    std::int32_t Hue = 0;     // degrees 0..360
    float Saturation = 0.0f;  // -1..1
    float Brightness = 0.0f;  // -1..1
    platform::Color FillColor{1, 1, 1, 0};

    void OnUpdate();
    void OnEnable() override;
    void OnDisable() override;

private:
    platform::SkeletonRenderer* Renderer();
    platform::Ref<platform::SkeletonRenderer> m_Renderer;
    std::uint64_t m_Listener = 0;
};
