/*
 * Holds the settings of a sprite image and derives sizes from them: the pixel scale against the
 * canvas, the sprite mesh fitted to an area, and the native size. The sprite is fetched again on
 * each use and may be gone, so each calculation has an answer for a missing one.
 */
#include "platform/ui/image.h"

#include <algorithm>

#include "platform/core/rect_transform.h"
#include "platform/reflect/type_builder.h"
#include "platform/ui/canvas.h"

namespace platform {

Image& Image::operator=(const Image& o) {
    Graphic::operator=(o);
    m_Sprite = o.m_Sprite;
    m_Type = o.m_Type;
    m_FillMethod = o.m_FillMethod;
    m_FillAmount = o.m_FillAmount;
    m_FillClockwise = o.m_FillClockwise;
    m_FillOrigin = o.m_FillOrigin;
    m_PreserveAspect = o.m_PreserveAspect;
    m_UseSpriteMesh = o.m_UseSpriteMesh;
    m_PixelsPerUnitMultiplier = o.m_PixelsPerUnitMultiplier;
    return *this;
}

void Image::SetFillAmount(float amount) {
    m_FillAmount = std::clamp(amount, 0.0f, 1.0f);
}

void Image::SetPixelsPerUnitMultiplier(float value) {
    // The floor of 0.01 keeps the value above zero, because SetNativeSize divides by it.
    m_PixelsPerUnitMultiplier = std::max(value, 0.01f);
}

float Image::pixelsPerUnit() const {
    const Sprite* s = sprite();
    // Without a sprite or a canvas, 100 stands in for the missing side. A sprite of 200 on a
    // canvas with reference 100 and multiplier 1 gives 2, so 200 sprite pixels cover 100 UI units.
    const float spritePixels = s ? s->pixelsPerUnit() : 100.0f;
    const Canvas* c = canvas();
    const float reference = c ? c->referencePixelsPerUnit() : 100.0f;
    return spritePixels / reference * m_PixelsPerUnitMultiplier;
}

bool Image::drawsSpriteMesh() const {
    return m_UseSpriteMesh && m_Type == Type::Simple && sprite();
}

std::vector<Vector2> Image::SpriteMeshIn(const Rect& area) const {
    std::vector<Vector2> out;
    const Sprite* s = sprite();
    if (!s) return out;
    const Rect& r = s->rect();
    // A sprite rectangle without width or height gets scale 0, which puts the vertices on the
    // area's edge instead of dividing by zero.
    const float sx = r.width > 0 ? area.width / r.width : 0.0f,
                sy = r.height > 0 ? area.height / r.height : 0.0f;
    out.reserve(s->mesh().vertices.size());
    // Vertices count as offsets from the sprite rectangle's corner, so its own x and y play no
    // part. With a 100x50 sprite and an area of 200x200 at (10, 20), the vertex (50, 25) lands at
    // (110, 120).
    for (const Vector2& p : s->mesh().vertices) out.push_back({area.x + p.x * sx, area.y + p.y * sy});
    return out;
}

void Image::SetNativeSize() {
    const Sprite* s = sprite();
    RectTransform* rt = rectTransform();
    if (!s || !rt) return;
    // Dividing the multiplier out again means it has no influence on the native size.
    const float ppu = pixelsPerUnit() / m_PixelsPerUnitMultiplier;
    // With both anchors at the same point the size delta is the size itself; with stretched
    // anchors it would be added to the parent's share.
    rt->SetAnchorMax(rt->anchorMin());
    rt->SetSizeDelta({s->rect().width / ppu, s->rect().height / ppu});
}

void RegisterImageTypes() {
    // The enum numbers here must match those in the header. pixelsPerUnit is registered without a
    // setter because it is calculated from sprite, canvas and multiplier.
    Register<Image>("Image")
        .Base<Graphic>()
        .Doc("A sprite drawn in the element's rectangle, tinted by the colour.")
        .Enum<Image::Type>("Type", {{"Simple", 0}, {"Sliced", 1}, {"Tiled", 2}, {"Filled", 3}})
        .Enum<Image::FillMethod>(
            "FillMethod",
            {{"Horizontal", 0}, {"Vertical", 1}, {"Radial90", 2}, {"Radial180", 3}, {"Radial360", 4}})
        .Property("sprite", &Image::sprite, &Image::SetSprite)
        .Serialized()
        .Property("type", &Image::type, &Image::SetType)
        .Serialized()
        .Property("fillMethod", &Image::fillMethod, &Image::SetFillMethod)
        .Serialized()
        .Property("fillAmount", &Image::fillAmount, &Image::SetFillAmount)
        .Serialized()
        .Property("fillClockwise", &Image::fillClockwise, &Image::SetFillClockwise)
        .Serialized()
        .Property("fillOrigin", &Image::fillOrigin, &Image::SetFillOrigin)
        .Serialized()
        .Property("preserveAspect", &Image::preserveAspect, &Image::SetPreserveAspect)
        .Serialized()
        .Property("useSpriteMesh", &Image::useSpriteMesh, &Image::SetUseSpriteMesh)
        .Serialized()
        .Property("pixelsPerUnitMultiplier", &Image::pixelsPerUnitMultiplier,
                  &Image::SetPixelsPerUnitMultiplier)
        .Serialized()
        .Property("pixelsPerUnit", &Image::pixelsPerUnit)
        .Method("SetNativeSize", &Image::SetNativeSize);
}

}  // namespace platform
