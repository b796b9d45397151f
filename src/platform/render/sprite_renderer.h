#pragma once
// Draws a sprite in the world at its transform: pivot at the origin, one unit per pixelsPerUnit pixels,
// tinted, optionally flipped; sliced mode stretches the centre to `size` keeping the borders.
#include <cstdint>

#include "platform/core/ref.h"
#include "platform/math/color.h"
#include "platform/math/vector2.h"
#include "platform/render/renderer.h"

namespace platform {

class Sprite;

enum class SpriteDrawMode : std::int32_t { Simple = 0, Sliced = 1, Tiled = 2 };

class SpriteRenderer : public Renderer {
public:
    SpriteRenderer() = default;
    SpriteRenderer& operator=(const SpriteRenderer& o);

    Sprite* sprite() const { return m_Sprite.Get(); }
    void SetSprite(Sprite* sprite) { m_Sprite = Ref<Sprite>(sprite); }
    Color color() const { return m_Color; }
    void SetColor(const Color& c) { m_Color = c; }
    bool flipX() const { return m_FlipX; }
    void SetFlipX(bool v) { m_FlipX = v; }
    bool flipY() const { return m_FlipY; }
    void SetFlipY(bool v) { m_FlipY = v; }
    SpriteDrawMode drawMode() const { return m_DrawMode; }
    void SetDrawMode(SpriteDrawMode mode) { m_DrawMode = mode; }
    // World size for sliced and tiled modes.
    Vector2 size() const { return m_Size; }
    void SetSize(const Vector2& s) { m_Size = s; }

    void Collect(DrawList& list, const Camera& camera) override;

private:
    Ref<Sprite> m_Sprite;
    Color m_Color{1, 1, 1, 1};
    bool m_FlipX = false;
    bool m_FlipY = false;
    SpriteDrawMode m_DrawMode = SpriteDrawMode::Simple;
    Vector2 m_Size{1.0f, 1.0f};
};

}  // namespace platform
