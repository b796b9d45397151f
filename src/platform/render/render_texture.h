#pragma once
// A texture a camera or a blit draws into, usable as a texture by materials. The GL objects are made on first
// use by the renderer and freed with the render texture.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/object.h"

namespace platform {

class Texture2D;

enum class RenderTextureFormat : std::int32_t { ARGB32 = 0, ARGBHalf = 2, Default = 7 };

class RenderTexture : public Object {
public:
    // Sizes are clamped to 1..the renderer's limit when the GL objects are made.
    RenderTexture(int width, int height, int depth = 24,
                  RenderTextureFormat format = RenderTextureFormat::ARGB32);
    ~RenderTexture() override;

    int width() const { return m_Width; }
    int height() const { return m_Height; }
    int depth() const { return m_Depth; }
    RenderTextureFormat format() const { return m_Format; }
    // Whether the GL objects exist.
    bool IsCreated() const { return m_Framebuffer != 0; }
    // Makes the GL objects now (needs the renderer on); false when there is none or GL refused.
    bool Create();
    void Release();

    // The render texture set as the target of blits without a destination (the screen when null).
    static RenderTexture* active();
    static void SetActive(RenderTexture* target);

    // Pooled textures of a size and format, for one frame's effect passes.
    static RenderTexture* GetTemporary(int width, int height, int depth = 0,
                                       RenderTextureFormat format = RenderTextureFormat::ARGB32);
    static void ReleaseTemporary(RenderTexture* texture);
    // Frees the pool (the renderer calls it when it shuts down).
    static void ReleaseAllTemporaries();

    // Reads the pixels (RGBA, bottom row first); empty when not created.
    std::vector<std::uint8_t> ReadPixels() const;

    unsigned glTexture() const { return m_Texture; }
    unsigned glFramebuffer() const { return m_Framebuffer; }

private:
    int m_Width;
    int m_Height;
    int m_Depth;
    RenderTextureFormat m_Format;
    unsigned m_Texture = 0;
    unsigned m_Framebuffer = 0;
    unsigned m_DepthStencil = 0;
};

}  // namespace platform
