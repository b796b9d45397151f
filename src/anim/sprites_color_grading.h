#pragma once
// Colour grading of a sprite through its renderer's property block: fill phase, hue, saturation and
// brightness, for a sprite whose material is a colour-grading material (has "_Hue").
#include <cstdint>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

namespace platform {
class SpriteRenderer;
}

class SpritesColorGrading : public platform::Behaviour {
public:
    SpritesColorGrading() = default;
    SpritesColorGrading& operator=(const SpritesColorGrading& o);

    float FillPhase = 0.0f;
    std::int32_t Hue = 0;
    float Saturation = 0.0f;
    float Brightness = 0.0f;

    void OnUpdate();
    void OnEnable() override;

private:
    platform::Ref<platform::SpriteRenderer> m_Renderer;
};
