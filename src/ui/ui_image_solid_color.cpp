/*
 * Gives an image a material of its own, made from a solid colour shader, and switches modes by
 * writing one float to it. Awake creates and assigns that material; SetIsSolidColor later writes
 * to whichever material the image holds. Both reach the image through target(), which caches it.
 */
#include "ui/ui_image_solid_color.h"

#include "platform/core/scene_object.h"
#include "platform/graphics/material.h"
#include "platform/reflect/type_builder.h"
#include "platform/render/shader.h"
#include "platform/render/shader_library.h"
#include "platform/ui/image.h"

UIImageSolidColor::UIImageSolidColor() = default;
// Defined here because the header only forward-declares Material, and unique_ptr needs the
// complete type to delete it.
UIImageSolidColor::~UIImageSolidColor() = default;

// The image reference and the material are left out: each component finds its own image and is the
// sole owner of its material.
UIImageSolidColor& UIImageSolidColor::operator=(const UIImageSolidColor& o) {
    Behaviour::operator=(o);
    UISolidColorShader = o.UISolidColorShader;
    m_IsSolidColorMode = o.m_IsSolidColorMode;
    return *this;
}

platform::Image* UIImageSolidColor::target() {
    // The search is repeated while the reference is empty, so an image added later is still found.
    if (!m_Target.Get()) m_Target = platform::Ref<platform::Image>(GetComponent<platform::Image>());
    return m_Target.Get();
}

void UIImageSolidColor::Awake() {
    platform::Image* image = target();
    platform::Shader* shader = UISolidColorShader.Get();
    if (!shader) shader = platform::ShaderLibrary::Find("UI/SolidColor");
    if (image && shader) {
        m_Material = shader->CreateMaterial();
        // The image gets a plain pointer; ownership stays with m_Material.
        image->SetMaterial(m_Material.get());
    }
}

void UIImageSolidColor::SetIsSolidColor(bool value) {
    // Stored before the image is checked, so IsSolidColor reports the requested mode even without
    // an image.
    m_IsSolidColorMode = value;
    platform::Image* image = target();
    if (!image) return;
    image->SetEnabled(false);
    if (platform::Material* m = image->material(); m && m->HasProperty("_SolidColorMode"))
        m->SetFloat("_SolidColorMode", value ? 1.0f : 0.0f);
    image->SetEnabled(true);
    image->SetMaterialDirty();
}

void RegisterUiImageSolidColorTypes() {
    using namespace platform;
    Register<UIImageSolidColor>("UIImageSolidColor")
        .Base<Behaviour>()
        .Doc("Switches an image between its picture and a solid colour.")
        .Property("IsSolidColor", &UIImageSolidColor::IsSolidColor, &UIImageSolidColor::SetIsSolidColor)
        .Property("target", &UIImageSolidColor::target);
}
