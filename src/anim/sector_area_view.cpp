/*
 * Draws a sector pixel by pixel into a new texture, wraps that in a sprite and hands it to the
 * renderer. The component owns both, while the renderer receives a plain pointer. The radius
 * affects only the transform's scale, never the picture.
 */
#include "anim/sector_area_view.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/graphics/sprite.h"
#include "platform/graphics/texture_2d.h"
#include "platform/reflect/type_builder.h"
#include "platform/render/sprite_renderer.h"

using namespace platform;

SectorAreaView::SectorAreaView() = default;
SectorAreaView::~SectorAreaView() = default;

// The texture and sprite have a single owner, so only the renderer reference is copied.
SectorAreaView& SectorAreaView::operator=(const SectorAreaView& o) {
    Behaviour::operator=(o);
    _renderer = o._renderer;
    return *this;
}

void SectorAreaView::CreateSprite(float radius, float angle) {
    constexpr int kSize = 200;
    auto tex = std::make_unique<Texture2D>(kSize, kSize);
    std::vector<std::uint8_t> rgba(kSize * kSize * 4, 0);
    for (int j = 0; j < kSize; ++j)
        for (int i = 0; i < kSize; ++i) {
            float x = static_cast<float>(i - 100), y = static_cast<float>(j - 100);
            if (x * x + y * y > 10000.0f) continue;
            float d = std::sqrt(x * x + y * y);
            // acos yields 0 to 180 degrees without a sign, equal above and below +x. An angle of
            // 90 thus lights pixels under 45 degrees on both sides. The centre is handled apart to
            // avoid dividing by zero.
            float e = d < 1e-15f
                          ? 0.0f
                          : std::acos(std::clamp(x / d, -1.0f, 1.0f)) * 180.0f / std::numbers::pi_v<float>;
            if (e < angle / 2.0f || e > 360.0f - angle / 2.0f) {
                std::uint8_t* p = &rgba[(static_cast<std::size_t>(j) * kSize + i) * 4];
                p[0] = p[1] = p[2] = p[3] = 255;
            }
        }
    tex->SetPixels32(rgba);
    // On a repeated call the old sprite goes first, while its texture still exists.
    m_Sprite = Sprite::Create("sector", Rect(0, 0, kSize, kSize), {0.5f, 0.5f}, 100.0f);
    m_Sprite->SetTexture(tex.get());
    m_Texture = std::move(tex);
    if (SpriteRenderer* r = _renderer.Get()) r->SetSprite(m_Sprite.get());
    // The disc's 100 pixels at 100 per unit make a radius of 1, so the scale equals the wanted
    // radius.
    transform().SetLocalScale({radius, radius, radius});
}

void RegisterSectorAreaViewTypes() {
    Register<SectorAreaView>("SectorAreaView")
        .Base<Behaviour>()
        .Doc("Shows a generated sector of a radius and an opening angle.")
        .Field("_renderer", &SectorAreaView::_renderer)
        .Method("CreateSprite", &SectorAreaView::CreateSprite, {"radius", "angle"});
}
