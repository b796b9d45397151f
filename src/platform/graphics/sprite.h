#pragma once
// A sprite asset: a rectangle of a texture with a pivot and a pixel density.
#include <memory>
#include <string>

#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/math/rect.h"
#include "platform/math/vector2.h"
#include "platform/math/vector4.h"

namespace platform {

class Texture2D;

class Sprite : public Object {
public:
    // rect: pixels of the texture; pivot: fractions of rect (0.5, 0.5 is the centre); border: left,
    // bottom, right, top pixels kept unscaled when sliced. The caller owns the sprite (a content cache,
    // a test); images refer to it weakly and show nothing once it is destroyed.
    static std::unique_ptr<Sprite> Create(const std::string& name, const Rect& rect,
                                          const Vector2& pivot = {0.5f, 0.5f}, float pixelsPerUnit = 100.0f,
                                          const Vector4& border = {});

    Sprite() = default;

    const Rect& rect() const { return m_Rect; }
    // In pixels from the rectangle's lower-left corner.
    Vector2 pivot() const { return m_Pivot; }
    float pixelsPerUnit() const { return m_PixelsPerUnit; }
    Vector4 border() const { return m_Border; }
    // Size in world units: rect size / pixelsPerUnit.
    Vector2 size() const;
    // The picture the rectangle is cut from (an atlas page or the sprite's own file); null when none was
    // given or it was destroyed.
    Texture2D* texture() const;
    void SetTexture(Texture2D* texture);

private:
    Rect m_Rect;
    Vector2 m_Pivot;
    float m_PixelsPerUnit = 100.0f;
    Vector4 m_Border;
    Ref<Texture2D> m_Texture;
};

}  // namespace platform
