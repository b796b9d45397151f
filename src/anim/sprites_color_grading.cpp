/*
 * Writes a sprite's fill phase, hue, saturation and brightness into its renderer's property block,
 * leaving the shared material untouched. The values are applied on enable and at each explicit
 * OnUpdate; changing a field alone shows nothing.
 */
#include "anim/sprites_color_grading.h"

#include "platform/core/scene_object.h"
#include "platform/graphics/material.h"
#include "platform/graphics/sprite.h"
#include "platform/reflect/type_builder.h"
#include "platform/render/sprite_renderer.h"
#include "shell/logger.h"

using namespace platform;

SpritesColorGrading& SpritesColorGrading::operator=(const SpritesColorGrading& o) {
    Behaviour::operator=(o);
    FillPhase = o.FillPhase;
    Hue = o.Hue;
    Saturation = o.Saturation;
    Brightness = o.Brightness;
    return *this;
}

void SpritesColorGrading::OnEnable() {
    OnUpdate();
}

void SpritesColorGrading::OnUpdate() {
    // Looked up on first need and again if the cached renderer has gone.
    if (!m_Renderer) m_Renderer = sceneObject().GetComponent<SpriteRenderer>();
    SpriteRenderer* r = m_Renderer.Get();
    if (!r) return;
    Material* material = r->sharedMaterial();
    // The "_Hue" property stands for the whole set of grading properties; a material without it
    // gets a warning and no writes.
    if (!material || !material->HasProperty("_Hue")) {
        Logger::Warning("SpritesColorGrading not found MRV_Sprites-ColorGrading material.");
        return;
    }
    MaterialPropertyBlock block;
    // Reading the block first keeps what it already holds under other names.
    r->GetPropertyBlock(block);
    // 180 degrees become 0.5. The next two values move from a neutral 0 to a neutral 1, so -0.25
    // is sent as 0.75.
    block.SetFloat("_Hue", static_cast<float>(Hue) / 360.0f);
    block.SetFloat("_Saturation", Saturation + 1.0f);
    block.SetFloat("_Value", Brightness + 1.0f);
    block.SetFloat("_FillColorPhase", FillPhase);
    r->SetPropertyBlock(block);
}

void RegisterSpritesColorGradingTypes() {
    Register<SpritesColorGrading>("SpritesColorGrading")
        .Base<Behaviour>()
        .Doc("Fill phase, hue, saturation and brightness of a sprite.")
        .Field("FillPhase", &SpritesColorGrading::FillPhase)
        .Field("Hue", &SpritesColorGrading::Hue)
        .Field("Saturation", &SpritesColorGrading::Saturation)
        .Field("Brightness", &SpritesColorGrading::Brightness)
        .Method("OnUpdate", &SpritesColorGrading::OnUpdate);
}
