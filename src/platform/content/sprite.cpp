/*
 * Builds a sprite by initializing its texture, rect, pivot and scale as given, then setting its
 * name.
 */
#include "platform/content/sprite.h"

#include "platform/content/texture_2d.h"

namespace platform {

Sprite::Sprite(std::string name, Texture2D* texture, Rect rect, Vector2 pivot, float pixelsPerUnit)
    : m_Texture(texture), m_Rect(rect), m_Pivot(pivot), m_PixelsPerUnit(pixelsPerUnit) {
    SetName(std::move(name));
}

}  // namespace platform
