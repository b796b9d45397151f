/*
 * Captures the screen after the main camera has drawn, blurs it into a render texture and hands
 * that to the raw image on the same object. Enabling the component raises isPerformingScreenGrab,
 * Start installs the camera hook, and OnPostRender does the work when the flag is up. Material and
 * textures are made on first need and then kept. A hook id of 0 means that none is installed.
 */
#include "ui/ui_screen_blur_texture.h"

#include "platform/core/scene_object.h"
#include "platform/graphics/material.h"
#include "platform/graphics/texture_2d.h"
#include "platform/reflect/type_builder.h"
#include "platform/render/camera.h"
#include "platform/render/display.h"
#include "platform/render/render_system.h"
#include "platform/render/render_texture.h"
#include "platform/render/shader.h"
#include "platform/render/shader_library.h"
#include "platform/ui/raw_image.h"
#include "ui/gaussian_blur.h"

UIScreenBlurTexture::UIScreenBlurTexture() = default;
UIScreenBlurTexture::~UIScreenBlurTexture() {
    // Covers a component destroyed without OnDestroy having run; OnDestroy sets the id to 0, so
    // the hook is not removed twice.
    if (m_Hook) platform::Camera::RemovePostRender(m_Hook);
}

// Copies the settings only: the hook, the textures, the material and the grab flag stay with their
// own component.
UIScreenBlurTexture& UIScreenBlurTexture::operator=(const UIScreenBlurTexture& o) {
    Behaviour::operator=(o);
    shader = o.shader;
    pixelScale = o.pixelScale;
    blurVolume = o.blurVolume;
    blurInterator = o.blurInterator;
    realUpdate = o.realUpdate;
    return *this;
}

platform::Material* UIScreenBlurTexture::material() {
    if (!m_Material) {
        platform::Shader* s = shader.Get();
        // Used only when no shader is assigned. If this finds none either, the result is null and
        // the next call tries again.
        if (!s) s = platform::ShaderLibrary::Find("Hidden/GaussianBlur");
        if (s) m_Material = gaussian_blur::MakeMaterial(*s);
    }
    return m_Material.get();
}

platform::RenderTexture* UIScreenBlurTexture::texture() {
    const int w = platform::Display::width(), h = platform::Display::height();
    if (!m_Texture) {
        // The display size counts only at creation; later calls return the same texture.
        m_Texture = std::make_unique<platform::RenderTexture>(w, h, 0);
        m_Texture->SetName(name() + " blur");
    }
    return m_Texture.get();
}

void UIScreenBlurTexture::Start() {
    // The hook holds a Ref instead of a raw pointer, so a call after the component is gone does
    // nothing.
    const platform::Ref<UIScreenBlurTexture> self(this);
    m_Hook = platform::Camera::AddPostRender([self](platform::Camera& c) {
        if (UIScreenBlurTexture* b = self.Get()) b->OnPostRender(c);
    });
}

void UIScreenBlurTexture::OnDestroy() {
    if (m_Hook) platform::Camera::RemovePostRender(m_Hook);
    m_Hook = 0;
}

void UIScreenBlurTexture::OnPostRender(platform::Camera& camera) {
    // The hook is told about other cameras too, and only the main one may trigger the capture.
    if (!isPerformingScreenGrab || !isActiveAndEnabled() || &camera != platform::Camera::main()) return;
    platform::RenderSystem* rs = platform::RenderSystem::Current();
    platform::Material* mat = material();
    // Returning here leaves the flag up, so the grab is tried again after the next render of the
    // main camera.
    if (!rs || !mat) return;
    if (!m_Grab) {
        m_Grab = std::make_unique<platform::Texture2D>(rs->width(), rs->height());
        m_Grab->SetName(name() + " screen");
    }
    rs->CaptureScreen(*m_Grab);
    gaussian_blur::Blur(m_Grab.get(), m_Grab->width(), m_Grab->height(), *texture(), *mat, pixelScale,
                        blurVolume, blurInterator, true);
    // m_Texture is set by now, because the blur call above went through texture().
    if (auto* raw = GetComponent<platform::RawImage>()) raw->SetTexture(m_Texture.get());
    // With realUpdate the flag stays up and each render of the main camera grabs again. Otherwise
    // the next grab waits until the component is enabled again or the flag is set from outside.
    if (!realUpdate) isPerformingScreenGrab = false;
}

void RegisterUiScreenBlurTextureTypes() {
    using namespace platform;
    // Reading the material or texture property creates the object if it does not exist yet.
    // isPerformingScreenGrab is registered without Serialized, unlike the settings, as it is
    // runtime state.
    Register<UIScreenBlurTexture>("UIScreenBlurTexture")
        .Base<Behaviour>()
        .Doc("A blurred snapshot of the screen shown by the raw image on the same object.")
        .Field("pixelScale", &UIScreenBlurTexture::pixelScale)
        .Serialized()
        .Field("blurVolume", &UIScreenBlurTexture::blurVolume)
        .Serialized()
        .Field("blurInterator", &UIScreenBlurTexture::blurInterator)
        .Serialized()
        .Field("realUpdate", &UIScreenBlurTexture::realUpdate)
        .Serialized()
        .Field("isPerformingScreenGrab", &UIScreenBlurTexture::isPerformingScreenGrab)
        .Property("material", &UIScreenBlurTexture::material)
        .Property("texture", &UIScreenBlurTexture::texture);
}
