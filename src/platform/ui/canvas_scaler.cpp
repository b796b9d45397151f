/*
 * Works out a canvas's scale factor and reference pixels per unit from the scaler's mode and the
 * screen, and writes both to the canvas on the same object. The two Compute methods only read the
 * fields and their arguments; Handle feeds them the size and DPI held by CanvasScreen and applies
 * the results. A new screen size therefore reaches the canvas at the next Handle, not when it is
 * set.
 */
#include "platform/ui/canvas_scaler.h"

#include <algorithm>
#include <cmath>

#include "platform/core/scene_object.h"
#include "platform/reflect/type_builder.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_screen.h"

namespace platform {

CanvasScaler& CanvasScaler::operator=(const CanvasScaler& o) {
    Behaviour::operator=(o);
    m_Mode = o.m_Mode;
    m_ScaleFactor = o.m_ScaleFactor;
    m_Reference = o.m_Reference;
    m_Match = o.m_Match;
    m_MatchWidthOrHeight = o.m_MatchWidthOrHeight;
    m_ReferencePixelsPerUnit = o.m_ReferencePixelsPerUnit;
    m_PhysicalUnit = o.m_PhysicalUnit;
    m_FallbackScreenDPI = o.m_FallbackScreenDPI;
    m_DefaultSpriteDPI = o.m_DefaultSpriteDPI;
    return *this;
}

void CanvasScaler::SetMatchWidthOrHeight(float v) {
    // Keeps the weight an interpolation between the two axes; outside 0..1 ComputeScaleFactor
    // would extrapolate past them.
    m_MatchWidthOrHeight = std::clamp(v, 0.0f, 1.0f);
}

namespace {
// Units of the physical mode per inch.
float PerInch(CanvasScaler::Unit u) {
    switch (u) {
        case CanvasScaler::Unit::Centimeters:
            return 2.54f;
        case CanvasScaler::Unit::Millimeters:
            return 25.4f;
        case CanvasScaler::Unit::Inches:
            return 1.0f;
        case CanvasScaler::Unit::Points:
            return 72.0f;
        case CanvasScaler::Unit::Picas:
            return 6.0f;
    }
    // Reached only by a value outside the enum, which then counts as points.
    return 72.0f;
}
}  // namespace

float CanvasScaler::ComputeReferencePixelsPerUnit() const {
    if (m_Mode != ScaleMode::ConstantPhysicalSize) return m_ReferencePixelsPerUnit;
    // With the default fields in physical mode this is 100 * 72 / 96 = 75. SetDefaultSpriteDPI
    // replaces values not above 0 with 96, which keeps the divisor positive.
    return m_ReferencePixelsPerUnit * PerInch(m_PhysicalUnit) / m_DefaultSpriteDPI;
}

float CanvasScaler::ComputeScaleFactor(float w, float h, float screenDpi) const {
    // Pixels per inch over units per inch gives pixels per unit: 144 DPI in points is 144 / 72 =
    // 2. An unknown DPI of 0 takes the fallback, by default 96 / 72, about 1.33.
    if (m_Mode == ScaleMode::ConstantPhysicalSize)
        return (screenDpi > 0.0f ? screenDpi : m_FallbackScreenDPI) / PerInch(m_PhysicalUnit);
    if (m_Mode != ScaleMode::ScaleWithScreenSize) return m_ScaleFactor;
    // A reference side of zero or less counts as 1, so the ratios below never divide by zero.
    const float rw = m_Reference.x > 0 ? m_Reference.x : 1.0f, rh = m_Reference.y > 0 ? m_Reference.y : 1.0f;
    switch (m_Match) {
        case ScreenMatchMode::Expand:
            // 1920 x 1080 against 800 x 600 has ratios 2.4 and 1.8. The smaller leaves about 1067
            // x 600 units, so neither side falls below the reference.
            return std::min(w / rw, h / rh);
        case ScreenMatchMode::Shrink:
            // The larger ratio, 2.4 in the same case, leaves 800 x 450 units, so neither side
            // exceeds the reference.
            return std::max(w / rw, h / rh);
        case ScreenMatchMode::MatchWidthOrHeight:
        default: {
            // Averaged in log space, so a screen twice as wide and half as high keeps factor 1 at 0.5.
            const float lw = std::log2(w / rw), lh = std::log2(h / rh);
            // Ratios 2.4 and 1.8 at 0.5 give their geometric mean, about 2.08.
            return std::pow(2.0f, lw + (lh - lw) * m_MatchWidthOrHeight);
        }
    }
}

void CanvasScaler::Handle() {
    Canvas* canvas = GetComponent<Canvas>();
    if (!canvas || !canvas->isRootCanvas()) return;
    canvas->SetScaleFactor(ComputeScaleFactor(static_cast<float>(CanvasScreen::width()),
                                              static_cast<float>(CanvasScreen::height()),
                                              CanvasScreen::dpi()));
    canvas->SetReferencePixelsPerUnit(ComputeReferencePixelsPerUnit());
}

void RegisterCanvasScalerTypes() {
    Register<CanvasScaler>("CanvasScaler")
        .Base<Behaviour>()
        .Doc("Sets its canvas's scale factor from the screen size.")
        .Enum<CanvasScaler::ScaleMode>(
            "ScaleMode", {{"ConstantPixelSize", 0}, {"ScaleWithScreenSize", 1}, {"ConstantPhysicalSize", 2}})
        .Enum<CanvasScaler::ScreenMatchMode>("ScreenMatchMode",
                                             {{"MatchWidthOrHeight", 0}, {"Expand", 1}, {"Shrink", 2}})
        .Enum<CanvasScaler::Unit>(
            "Unit", {{"Centimeters", 0}, {"Millimeters", 1}, {"Inches", 2}, {"Points", 3}, {"Picas", 4}})
        .Property("uiScaleMode", &CanvasScaler::uiScaleMode, &CanvasScaler::SetUiScaleMode)
        .Serialized()
        .Property("scaleFactor", &CanvasScaler::scaleFactor, &CanvasScaler::SetScaleFactor)
        .Serialized()
        .Property("referenceResolution", &CanvasScaler::referenceResolution,
                  &CanvasScaler::SetReferenceResolution)
        .Serialized()
        .Property("screenMatchMode", &CanvasScaler::screenMatchMode, &CanvasScaler::SetScreenMatchMode)
        .Serialized()
        .Property("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight,
                  &CanvasScaler::SetMatchWidthOrHeight)
        .Serialized()
        .Property("referencePixelsPerUnit", &CanvasScaler::referencePixelsPerUnit,
                  &CanvasScaler::SetReferencePixelsPerUnit)
        .Serialized()
        .Property("physicalUnit", &CanvasScaler::physicalUnit, &CanvasScaler::SetPhysicalUnit)
        .Serialized()
        .Property("fallbackScreenDPI", &CanvasScaler::fallbackScreenDPI, &CanvasScaler::SetFallbackScreenDPI)
        .Serialized()
        .Property("defaultSpriteDPI", &CanvasScaler::defaultSpriteDPI, &CanvasScaler::SetDefaultSpriteDPI)
        .Serialized()
        .Method("Handle", &CanvasScaler::Handle);
}

}  // namespace platform
