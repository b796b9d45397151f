#pragma once
// A UI image: a sprite drawn in the element's rectangle, tinted by the colour.
#include <cstdint>
#include <vector>

#include "platform/core/ref.h"
#include "platform/graphics/sprite.h"
#include "platform/ui/graphic.h"

namespace platform {

class Image : public Graphic {
public:
    // Values are fixed: scenes and scripts pass them as numbers.
    enum class Type : std::int32_t { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
    enum class FillMethod : std::int32_t {
        Horizontal = 0,
        Vertical = 1,
        Radial90 = 2,
        Radial180 = 3,
        Radial360 = 4
    };

    Image() = default;
    Image& operator=(const Image& o);

    // Null when none is set or the sprite was destroyed.
    Sprite* sprite() const { return m_Sprite.Get(); }
    void SetSprite(Sprite* sprite) { m_Sprite = Ref<Sprite>(sprite); }
    Type type() const { return m_Type; }
    void SetType(Type type) { m_Type = type; }
    FillMethod fillMethod() const { return m_FillMethod; }
    void SetFillMethod(FillMethod method) { m_FillMethod = method; }
    float fillAmount() const { return m_FillAmount; }
    void SetFillAmount(float amount);  // clamped to 0..1
    bool fillClockwise() const { return m_FillClockwise; }
    void SetFillClockwise(bool value) { m_FillClockwise = value; }
    int fillOrigin() const { return m_FillOrigin; }
    void SetFillOrigin(int origin) { m_FillOrigin = origin; }
    bool preserveAspect() const { return m_PreserveAspect; }
    void SetPreserveAspect(bool value) { m_PreserveAspect = value; }
    // Draw the sprite's own mesh (tight outline) instead of its rectangle; simple images only.
    bool useSpriteMesh() const { return m_UseSpriteMesh; }
    void SetUseSpriteMesh(bool value) { m_UseSpriteMesh = value; }
    // Whether drawing uses the sprite's mesh: the flag is on, the type is Simple and there is a sprite.
    bool drawsSpriteMesh() const;
    // The sprite's mesh vertices in `area` (local units): the sprite's rectangle scaled onto the area. Empty
    // without a sprite.
    std::vector<Vector2> SpriteMeshIn(const Rect& area) const;
    float pixelsPerUnitMultiplier() const { return m_PixelsPerUnitMultiplier; }
    void SetPixelsPerUnitMultiplier(float value);

    // Sprite pixels per UI unit: the sprite's pixelsPerUnit over the canvas's reference (1 without either),
    // times the multiplier.
    float pixelsPerUnit() const;
    // Sizes the rectangle to the sprite's pixels at pixelsPerUnit(); nothing without a sprite.
    void SetNativeSize();

private:
    Ref<Sprite> m_Sprite;
    Type m_Type = Type::Simple;
    FillMethod m_FillMethod = FillMethod::Radial360;
    float m_FillAmount = 1.0f;
    bool m_FillClockwise = true;
    int m_FillOrigin = 0;
    bool m_PreserveAspect = false;
    bool m_UseSpriteMesh = false;
    float m_PixelsPerUnitMultiplier = 1.0f;
};

}  // namespace platform
