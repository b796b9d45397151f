/*
 * Hooks a component into its camera's image chain and, while a process-wide switch is on, blurs
 * the image on its way through. Enabling adds a callback to the camera and disabling removes it by
 * the id kept in m_Effect. The callback leads to OnRenderImage, which either blurs the source into
 * the destination or copies it.
 */
#include "ui/camera_gaussian_blur.h"

#include "platform/graphics/material.h"
#include "platform/reflect/type_builder.h"
#include "platform/render/camera.h"
#include "platform/render/render_device.h"
#include "platform/render/render_system.h"
#include "platform/render/render_texture.h"
#include "platform/render/shader.h"
#include "platform/render/shader_library.h"
#include "ui/gaussian_blur.h"

namespace {
bool g_FullScreenBlur = false;
}

CameraGaussianBlur::CameraGaussianBlur() = default;
// Defined here because the header only forward-declares Material, and unique_ptr needs the
// complete type to delete it.
CameraGaussianBlur::~CameraGaussianBlur() = default;

// Copies the settings only. The material and the effect id stay with their own object, as each
// component registers its own callback.
CameraGaussianBlur& CameraGaussianBlur::operator=(const CameraGaussianBlur& o) {
    Behaviour::operator=(o);
    shader = o.shader;
    pixelScale = o.pixelScale;
    blurVolume = o.blurVolume;
    blurInterator = o.blurInterator;
    return *this;
}

bool CameraGaussianBlur::IsFullScreenBlur() {
    return g_FullScreenBlur;
}

void CameraGaussianBlur::SetIsFullScreenBlur(bool value) {
    g_FullScreenBlur = value;
}

void CameraGaussianBlur::OnEnable() {
    auto* cam = GetComponent<platform::Camera>();
    if (!cam) return;
    // The callback holds a handle instead of this, so it does nothing once the component is gone.
    const platform::Ref<CameraGaussianBlur> self(this);
    m_Effect = cam->AddRenderImage([self](platform::RenderTexture& src, platform::RenderTexture& dst) {
        if (CameraGaussianBlur* b = self.Get()) b->OnRenderImage(src, dst);
    });
}

void CameraGaussianBlur::OnDisable() {
    if (auto* cam = GetComponent<platform::Camera>()) cam->RemoveRenderImage(m_Effect);
    m_Effect = 0;
}

void CameraGaussianBlur::OnRenderImage(platform::RenderTexture& source,
                                       platform::RenderTexture& destination) {
    platform::RenderSystem* rs = platform::RenderSystem::Current();
    if (!rs) return;
    if (g_FullScreenBlur && m_Material) {
        gaussian_blur::Blur(&source, source.width(), source.height(), destination, *m_Material, pixelScale,
                            blurVolume, blurInterator,
                            source.format() == platform::RenderTextureFormat::ARGBHalf);
        return;
    }
    if (g_FullScreenBlur && !m_Material) {
        // Without a shader of its own it uses the built-in blur.
        platform::Shader* s = shader.Get();
        if (!s) s = platform::ShaderLibrary::Find("Hidden/GaussianBlur");
        // The image that triggers this is still copied unblurred below; blurring starts with the
        // next one. The material is then kept, so a later change of shader has no effect on it. If
        // no shader is found, the search repeats with the next image.
        if (s) m_Material = gaussian_blur::MakeMaterial(*s);
    }
    rs->device().Blit(&source, &destination, nullptr, 0);
}

void RegisterCameraGaussianBlurTypes() {
    using namespace platform;
    Register<CameraGaussianBlur>("CameraGaussianBlur")
        .Base<Behaviour>()
        .Doc("A full-screen blur of its camera's image.")
        .StaticProperty("IsFullScreenBlur", &CameraGaussianBlur::IsFullScreenBlur,
                        &CameraGaussianBlur::SetIsFullScreenBlur)
        .Field("pixelScale", &CameraGaussianBlur::pixelScale)
        .Serialized()
        .Field("blurVolume", &CameraGaussianBlur::blurVolume)
        .Serialized()
        .Field("blurInterator", &CameraGaussianBlur::blurInterator)
        .Serialized()
        .Property("mDynamicMat", &CameraGaussianBlur::mDynamicMat);
}
