/*
 * Makes the GL texture, framebuffer and depth-stencil buffer behind a render texture, and keeps a
 * pool of temporary ones for reuse. The constructor only records size and format; Create does the
 * GL work, and a nonzero framebuffer handle is what marks it done. Create and Release both go
 * through the current RenderSystem, which tracks the targets that were completed. The pool and the
 * active target are file-wide state shared by all instances.
 */
#include "platform/render/render_texture.h"

#include <algorithm>
#include <list>

#include "platform/core/log.h"
#include "platform/reflect/type_builder.h"
#include "platform/render/gl.h"
#include "platform/render/render_system.h"

namespace platform {
namespace {

// A pool slot owns its texture for as long as the slot exists; inUse only says whether
// GetTemporary may hand it out again.
struct Pooled {
    std::unique_ptr<RenderTexture> texture;
    bool inUse = false;
};

std::list<Pooled>& Pool() {
    static std::list<Pooled> pool;
    return pool;
}

// Not owned. The destructor clears it when the texture it points at dies, so active() does not
// return that dangling pointer.
RenderTexture* g_Active = nullptr;

}  // namespace

RenderTexture::RenderTexture(int width, int height, int depth, RenderTextureFormat format)
    : m_Width(std::max(1, width)), m_Height(std::max(1, height)), m_Depth(depth), m_Format(format) {}

RenderTexture::~RenderTexture() {
    if (g_Active == this) g_Active = nullptr;
    Release();
}

// Calling it again once it has succeeded does nothing and returns true. With no renderer, or a
// size over the limit, it returns false before any GL object is made, so the handles stay zero and
// a later call can try again.
bool RenderTexture::Create() {
    if (IsCreated()) return true;
    RenderSystem* rs = RenderSystem::Current();
    if (!rs) return false;
    const int limit = rs->maxTextureSize();
    if (m_Width > limit || m_Height > limit) {
        Log::Error("render texture " + name() + ": " + std::to_string(m_Width) + "x" +
                   std::to_string(m_Height) + " is larger than the GL limit of " + std::to_string(limit));
        return false;
    }
    glGenTextures(1, &m_Texture);
    glBindTexture(GL_TEXTURE_2D, m_Texture);
    if (m_Format == RenderTextureFormat::ARGBHalf)
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, m_Width, m_Height, 0, GL_RGBA, GL_HALF_FLOAT, nullptr);
    else
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, m_Width, m_Height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // There is only one mip level, and GL's default minifying filter expects a full chain, so
    // without this the texture would be incomplete when sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &m_Framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_Texture, 0);
    // Depth and stencil always: UI masks need the stencil in every target.
    glGenRenderbuffers(1, &m_DepthStencil);
    glBindRenderbuffer(GL_RENDERBUFFER, m_DepthStencil);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, m_Width, m_Height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_DepthStencil);
    // Must be read while this framebuffer is still bound, because the check applies to the bound
    // one.
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        Log::Error("render texture " + name() + ": framebuffer incomplete (0x" + std::to_string(status) +
                   ")");
        // The handles are already set by now, so Release deletes all three and IsCreated goes back
        // to false.
        Release();
        return false;
    }
    rs->TrackRenderTexture(this);
    return true;
}

// With no current renderer the handles are only zeroed, with no GL delete calls. Zeroing also
// makes a second Release return at once and lets Create build the objects again.
void RenderTexture::Release() {
    if (!IsCreated() && !m_Texture) return;
    if (RenderSystem* rs = RenderSystem::Current()) {
        rs->UntrackRenderTexture(this);
        if (m_Framebuffer) glDeleteFramebuffers(1, &m_Framebuffer);
        if (m_DepthStencil) glDeleteRenderbuffers(1, &m_DepthStencil);
        if (m_Texture) glDeleteTextures(1, &m_Texture);
    }
    m_Framebuffer = m_DepthStencil = m_Texture = 0;
}

RenderTexture* RenderTexture::active() {
    return g_Active;
}

void RenderTexture::SetActive(RenderTexture* target) {
    g_Active = target;
}

RenderTexture* RenderTexture::GetTemporary(int width, int height, int depth, RenderTextureFormat format) {
    // Clamped the same way as in the constructor, so that a request for 0x64 finds a pooled 1x64
    // texture instead of adding another on every call.
    width = std::max(1, width), height = std::max(1, height);
    for (auto& p : Pool())
        if (!p.inUse && p.texture->width() == width && p.texture->height() == height &&
            p.texture->format() == format) {
            p.inUse = true;
            return p.texture.get();
        }
    // A new slot starts in use. Its texture has no GL objects until Create is called on it.
    Pool().push_back({std::make_unique<RenderTexture>(width, height, depth, format), true});
    Pool().back().texture->SetName("TempBuffer " + std::to_string(Pool().size()));
    return Pool().back().texture.get();
}

// Only marks the slot free: the texture and its GL objects stay for the next request of that size
// and format, old pixels included. A null pointer or a texture from outside the pool matches no
// slot and is ignored.
void RenderTexture::ReleaseTemporary(RenderTexture* texture) {
    for (auto& p : Pool())
        if (p.texture.get() == texture) p.inUse = false;
}

// Destroys textures still in use too, so pointers from GetTemporary must not be used afterwards.
// It has to run while the renderer is still current, or Release skips the GL deletes.
void RenderTexture::ReleaseAllTemporaries() {
    Pool().clear();
}

std::vector<std::uint8_t> RenderTexture::ReadPixels() const {
    std::vector<std::uint8_t> out;
    if (!IsCreated()) return out;
    // Widened before multiplying so that the product is not computed in int. A 1920x1080 target
    // gives 8294400 bytes.
    out.resize(static_cast<std::size_t>(m_Width) * m_Height * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, m_Width, m_Height, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
}

void RegisterRenderTextureTypes() {
    Register<RenderTexture>("RenderTexture")
        .Base<Object>()
        .Doc("A texture cameras and blits draw into.")
        .Property("width", &RenderTexture::width)
        .Property("height", &RenderTexture::height)
        .Method("Create", &RenderTexture::Create)
        .Method("Release", &RenderTexture::Release)
        .Method("IsCreated", &RenderTexture::IsCreated)
        .StaticMethod("GetTemporary", [](int w, int h) { return RenderTexture::GetTemporary(w, h); },
                      {"width", "height"})
        .StaticMethod("ReleaseTemporary", &RenderTexture::ReleaseTemporary, {"texture"});
}

}  // namespace platform
