/*
 * Blurs a texture by passing it back and forth between two temporary render textures, then copies
 * the result into the destination. MakeMaterial builds a material that can be handed to Blur,
 * which writes the blur size into it before the first blit. Without a current render system, Blur
 * returns early and leaves the destination untouched.
 */
#include "ui/gaussian_blur.h"

#include <algorithm>

#include "platform/graphics/material.h"
#include "platform/render/render_device.h"
#include "platform/render/render_system.h"
#include "platform/render/render_texture.h"
#include "platform/render/shader.h"

namespace gaussian_blur {

std::unique_ptr<platform::Material> MakeMaterial(const platform::Shader& shader) {
    return shader.CreateMaterial("MV " + shader.name());
}

void Blur(platform::Object* source, int sw, int sh, platform::RenderTexture& destination,
          platform::Material& material, float pixelScale, float blurVolume, int iterations, bool halfFloat) {
    platform::RenderSystem* rs = platform::RenderSystem::Current();
    if (!rs) return;
    material.SetFloat("_BlurSize", blurVolume);
    const float scale = pixelScale > 0.0f ? pixelScale : 1.0f;
    // A 1920x1080 source at pixelScale 4 gives 480x270; the lower bound of 1 keeps a tiny source
    // from asking for a zero-sized texture.
    const int w = std::max(1, static_cast<int>(sw / scale)), h = std::max(1, static_cast<int>(sh / scale));
    const auto format =
        halfFloat ? platform::RenderTextureFormat::ARGBHalf : platform::RenderTextureFormat::ARGB32;
    platform::RenderTexture* a = platform::RenderTexture::GetTemporary(w, h, 0, format);
    platform::RenderTexture* b = platform::RenderTexture::GetTemporary(w, h, 0, format);
    platform::RenderDevice& device = rs->device();
    platform::Object* src = source;
    for (int i = 0; i < std::max(1, iterations); ++i) {
        device.Blit(src, a, &material, 0);
        device.Blit(a, b, &material, 1);
        // Later rounds blur b again, so only the first samples the source. At least one round runs
        // because b is copied out below.
        src = b;
    }
    device.Blit(b, &destination, nullptr, 0);
    platform::RenderTexture::ReleaseTemporary(a);
    platform::RenderTexture::ReleaseTemporary(b);
}

}  // namespace gaussian_blur
