#pragma once
// A rectangle of a texture with a pivot, as images and sprite renderers show it.
#include <string>

#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/math/rect.h"
#include "platform/math/vector2.h"

namespace platform {

class Texture2D;

class Sprite : public Object {
public:
    // rect in pixels from the texture's bottom-left; pivot as a fraction of the rect (0.5, 0.5 = centre).
    Sprite(std::string name, Texture2D* texture, Rect rect, Vector2 pivot = {0.5f, 0.5f},
           float pixelsPerUnit = 100.0f);

    Texture2D* texture() const { return m_Texture.Get(); }
    const Rect& rect() const { return m_Rect; }
    // Pivot in pixels from the rect's bottom-left corner.
    Vector2 pivot() const { return {m_Pivot.x * m_Rect.width, m_Pivot.y * m_Rect.height}; }
    const Vector2& normalizedPivot() const { return m_Pivot; }
    float pixelsPerUnit() const { return m_PixelsPerUnit; }

private:
    Ref<Texture2D> m_Texture;
    Rect m_Rect;
    Vector2 m_Pivot;
    float m_PixelsPerUnit = 100.0f;
};

}  // namespace platform
