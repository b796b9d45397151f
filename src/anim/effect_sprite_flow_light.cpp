/*
 * Mirrors the component's enabled state into a shader property, writing 1 or 0 through the sprite
 * renderer's property block; without a renderer it does nothing.
 */
#include "anim/effect_sprite_flow_light.h"

#include "platform/core/scene_object.h"
#include "platform/graphics/sprite.h"
#include "platform/reflect/type_builder.h"
#include "platform/render/sprite_renderer.h"

using namespace platform;

void EffectSpriteFlowLight::Write(int value) {
    auto* r = sceneObject().GetComponent<SpriteRenderer>();
    if (!r) return;
    MaterialPropertyBlock block;
    // Reads the present block first, so that writing it back keeps the other properties set on it.
    r->GetPropertyBlock(block);
    block.SetFloat("_EnableEffect", static_cast<float>(value));
    r->SetPropertyBlock(block);
}

void RegisterEffectSpriteFlowLightTypes() {
    Register<EffectSpriteFlowLight>("EffectSpriteFlowLight")
        .Base<Behaviour>()
        .Doc("Turns a sprite's flow light on while enabled.")
        .Method("EnableEffect", &EffectSpriteFlowLight::EnableEffect, {"_enable"});
}
