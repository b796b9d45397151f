#pragma once
// Sets its canvas's scale factor from the screen: constant pixel size (a fixed factor), scale with the
// screen size against a reference resolution, matching width, height or a mix (logarithmic), or expanding /
// shrinking to fit, or constant physical size (UI units are centimetres, millimetres, inches, points or
// picas on the screen, by its DPI or the fallback DPI when unknown). Recomputed every frame and when enabled.
#include <cstdint>

#include "platform/core/behaviour.h"
#include "platform/math/vector2.h"

namespace platform {

class CanvasScaler : public Behaviour {
public:
    enum class ScaleMode : std::int32_t {
        ConstantPixelSize = 0,
        ScaleWithScreenSize = 1,
        ConstantPhysicalSize = 2
    };
    enum class ScreenMatchMode : std::int32_t { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };
    enum class Unit : std::int32_t { Centimeters = 0, Millimeters = 1, Inches = 2, Points = 3, Picas = 4 };

    CanvasScaler() = default;
    CanvasScaler& operator=(const CanvasScaler& o);

    ScaleMode uiScaleMode() const { return m_Mode; }
    void SetUiScaleMode(ScaleMode m) { m_Mode = m; }
    float scaleFactor() const { return m_ScaleFactor; }
    void SetScaleFactor(float f) { m_ScaleFactor = f > 0.0f ? f : 0.0001f; }
    Vector2 referenceResolution() const { return m_Reference; }
    void SetReferenceResolution(const Vector2& r) { m_Reference = r; }
    ScreenMatchMode screenMatchMode() const { return m_Match; }
    void SetScreenMatchMode(ScreenMatchMode m) { m_Match = m; }
    // 0 matches the width, 1 the height.
    float matchWidthOrHeight() const { return m_MatchWidthOrHeight; }
    void SetMatchWidthOrHeight(float v);
    float referencePixelsPerUnit() const { return m_ReferencePixelsPerUnit; }
    void SetReferencePixelsPerUnit(float v) { m_ReferencePixelsPerUnit = v; }

    Unit physicalUnit() const { return m_PhysicalUnit; }
    void SetPhysicalUnit(Unit u) { m_PhysicalUnit = u; }
    float fallbackScreenDPI() const { return m_FallbackScreenDPI; }
    void SetFallbackScreenDPI(float v) { m_FallbackScreenDPI = v > 0.0f ? v : 96.0f; }
    float defaultSpriteDPI() const { return m_DefaultSpriteDPI; }
    void SetDefaultSpriteDPI(float v) { m_DefaultSpriteDPI = v > 0.0f ? v : 96.0f; }

    // The factor for a screen of that size and DPI (0: unknown), which Handle applies.
    float ComputeScaleFactor(float screenWidth, float screenHeight, float screenDpi = 0.0f) const;
    // The canvas's reference pixels per unit (in physical mode scaled from the sprites' DPI to the unit).
    float ComputeReferencePixelsPerUnit() const;
    // Applies the factor to the canvas on this object (root canvases only).
    void Handle();

protected:
    void OnEnable() override { Handle(); }
    void Update() override { Handle(); }

private:
    ScaleMode m_Mode = ScaleMode::ConstantPixelSize;
    float m_ScaleFactor = 1.0f;
    Vector2 m_Reference{800.0f, 600.0f};
    ScreenMatchMode m_Match = ScreenMatchMode::MatchWidthOrHeight;
    float m_MatchWidthOrHeight = 0.0f;
    float m_ReferencePixelsPerUnit = 100.0f;
    Unit m_PhysicalUnit = Unit::Points;
    float m_FallbackScreenDPI = 96.0f;
    float m_DefaultSpriteDPI = 96.0f;
};

}  // namespace platform
