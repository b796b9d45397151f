#pragma once
// Colour-grading settings of a sprite from the scripts (stored as given, without clamping).
namespace platform {
class SpriteRenderer;
}

class SpritesColorGradingExtention {
public:
    static void SetFillColorPhase(platform::SpriteRenderer* render, float v);
    static void SetSaturation(platform::SpriteRenderer* render, float s);
    static void SetBrightness(platform::SpriteRenderer* render, float b);
};
