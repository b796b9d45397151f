#include "platform/graphics/sprite.h"

#include <algorithm>

#include "platform/graphics/texture_2d.h"
#include "platform/reflect/type_builder.h"

namespace platform {

std::unique_ptr<Sprite> Sprite::Create(const std::string& name, const Rect& rect, const Vector2& pivot,
                                       float pixelsPerUnit, const Vector4& border) {
    auto sprite = std::make_unique<Sprite>();
    sprite->SetName(name);
    sprite->m_Rect = rect;
    sprite->m_Pivot = {pivot.x * rect.width, pivot.y * rect.height};
    sprite->m_PixelsPerUnit = pixelsPerUnit > 0.0f ? pixelsPerUnit : 100.0f;
    sprite->m_Border = border;
    return sprite;
}

Vector2 Sprite::size() const {
    return {m_Rect.width / m_PixelsPerUnit, m_Rect.height / m_PixelsPerUnit};
}

Texture2D* Sprite::texture() const {
    return m_Texture.Get();
}

void Sprite::SetTexture(Texture2D* texture) {
    m_Texture = Ref<Texture2D>(texture);
}

void RegisterSpriteTypes() {
    Register<Sprite>("Sprite")
        .Base<Object>()
        .Doc("A rectangle of a texture with a pivot (pixels) and a pixel density.")
        .Property("rect", &Sprite::rect)
        .Property("pivot", &Sprite::pivot)
        .Property("pixelsPerUnit", &Sprite::pixelsPerUnit)
        .Property("border", &Sprite::border)
        .Property("size", &Sprite::size)
        .Property("texture", &Sprite::texture);
}

}  // namespace platform
