/*
 * Colour arithmetic is done on floats without clamping, so sums and HDR products keep values above
 * 1 until they become a Color32. The two types convert into each other implicitly: floats are
 * clamped and rounded on the way to bytes, and bytes are divided by 255 on the way back. Byte
 * values therefore survive a round trip through Color unchanged.
 */
#pragma once
// RGBA colours: Color in floats (0..1, may exceed for HDR), Color32 in bytes.
#include <cstdint>

#include "platform/math/mathf.h"
#include "platform/math/vector4.h"

namespace platform {

// Declared early because a Color constructor takes a Color32; that constructor's body has to wait
// until Color32 is complete.
struct Color32;

struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    Color(const Color32& c);  // NOLINT: implicit like the engine's conversion
    constexpr explicit Color(const Vector4& v) : r(v.x), g(v.y), b(v.z), a(v.w) {}
    constexpr explicit operator Vector4() const { return {r, g, b, a}; }

    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    // Not pure 1, 1, 0: as a Color32 this becomes 255, 235, 4.
    static constexpr Color yellow() { return {1, 0.921568632f, 0.0156862754f, 1}; }
    static constexpr Color cyan() { return {0, 1, 1, 1}; }
    static constexpr Color magenta() { return {1, 0, 1, 1}; }
    static constexpr Color gray() { return {0.5f, 0.5f, 0.5f, 1}; }
    static constexpr Color grey() { return gray(); }
    static constexpr Color clear() { return {0, 0, 0, 0}; }

    // The weights add up to 1, so a grey keeps its own value. Alpha plays no part.
    float grayscale() const { return 0.299f * r + 0.587f * g + 0.114f * b; }
    float maxColorComponent() const { return Mathf::Max(Mathf::Max(r, g), b); }

    // A t outside 0..1 extrapolates past x or y, and alpha is blended like the other channels.
    static Color LerpUnclamped(const Color& x, const Color& y, float t) {
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
    }
    static Color Lerp(const Color& x, const Color& y, float t) {
        return LerpUnclamped(x, y, Mathf::Clamp01(t));
    }

    // The operators work on alpha too, so adding two opaque colours gives alpha 2 and halving one
    // gives alpha 0.5.
    Color operator+(const Color& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    Color operator-(const Color& o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
    Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    Color operator/(float s) const { return {r / s, g / s, b / s, a / s}; }
    friend Color operator*(float s, const Color& c) { return c * s; }
    // Compares through Vector4, so its operator== decides what counts as equal.
    bool operator==(const Color& o) const { return static_cast<Vector4>(*this) == static_cast<Vector4>(o); }
    bool operator!=(const Color& o) const { return !(*this == o); }
};

struct Color32 {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;

    constexpr Color32() = default;
    constexpr Color32(std::uint8_t r_, std::uint8_t g_, std::uint8_t b_, std::uint8_t a_)
        : r(r_), g(g_), b(b_), a(a_) {}
    // Components are clamped to 0..1 and rounded to the nearest byte.
    Color32(const Color& c)  // NOLINT: implicit like the engine's conversion
        : r(ToByte(c.r)), g(ToByte(c.g)), b(ToByte(c.b)), a(ToByte(c.a)) {}

    static Color32 Lerp(const Color32& x, const Color32& y, float t) {
        t = Mathf::Clamp01(t);
        // The cast drops the fraction, unlike ToByte: halfway from 0 to 255 is 127.5 and gives
        // 127. The difference is taken in float so that q may be smaller than p.
        auto mix = [t](std::uint8_t p, std::uint8_t q) {
            return static_cast<std::uint8_t>(static_cast<float>(p) +
                                             (static_cast<float>(q) - static_cast<float>(p)) * t);
        };
        return {mix(x.r, y.r), mix(x.g, y.g), mix(x.b, y.b), mix(x.a, y.a)};
    }

    constexpr bool operator==(const Color32& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    constexpr bool operator!=(const Color32& o) const { return !(*this == o); }

private:
    // Clamping first keeps the product within 0..255, so the cast cannot wrap: 2.0 gives 255. An
    // input of 0.5 becomes 127.5 and rounds to the even 128.
    static std::uint8_t ToByte(float v) {
        return static_cast<std::uint8_t>(Mathf::Round(Mathf::Clamp01(v) * 255.0f));
    }
};

inline Color::Color(const Color32& c) : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(c.a / 255.0f) {}

}  // namespace platform
