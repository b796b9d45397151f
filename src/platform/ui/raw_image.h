#pragma once
// A UI element showing a texture (a picture or a render texture) without a sprite, through a uv rectangle.
#include "platform/core/ref.h"
#include "platform/math/rect.h"
#include "platform/ui/graphic.h"

namespace platform {

class RawImage : public Graphic {
public:
    RawImage() = default;
    RawImage& operator=(const RawImage& o);

    // A Texture2D or a RenderTexture; null draws the colour alone.
    Object* texture() const { return m_Texture.Get(); }
    void SetTexture(Object* texture) { m_Texture = Ref<Object>(texture); }
    Rect uvRect() const { return m_UvRect; }
    void SetUvRect(const Rect& r) { m_UvRect = r; }

private:
    Ref<Object> m_Texture;
    Rect m_UvRect{0.0f, 0.0f, 1.0f, 1.0f};
};

}  // namespace platform
