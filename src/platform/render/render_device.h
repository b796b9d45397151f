#pragma once
// The GL side of the renderer: compiled programs, uploaded textures and the streaming buffers a draw list
// goes out through. Needs its context current for its whole life.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

#include "platform/core/ref.h"
#include "platform/core/status.h"
#include "platform/math/color.h"
#include "platform/math/matrix4x4.h"
#include "platform/math/rect.h"

namespace platform {

class DrawList;
class Material;
class Object;
class RenderTexture;
class Shader;
class Texture2D;

class RenderDevice {
public:
    RenderDevice();
    ~RenderDevice();
    RenderDevice(const RenderDevice&) = delete;
    RenderDevice& operator=(const RenderDevice&) = delete;

    int maxTextureSize() const { return m_MaxTextureSize; }

    // Targets a framebuffer (0: none bound) and the viewport in its pixels.
    void BindTarget(unsigned framebuffer, const Rect& viewport, int targetWidth, int targetHeight);
    void Clear(bool color, const Color& c, bool depthAndStencil);
    // Draws the list's batches (BuildBatches first) with `viewProjection`; items without a material use
    // `fallback`.
    void Draw(const DrawList& list, const Matrix4x4& viewProjection, const Shader& fallback);
    // Draws `source` over the whole of `destination` (a render texture, or the bound target when null)
    // through `material`'s pass (the plain copy shader when null).
    void Blit(Object* source, RenderTexture* destination, const Material* material, int pass);

    // The GL texture of a Texture2D or RenderTexture (uploaded again when its pixels changed); a white one
    // for null or an unusable texture.
    unsigned TextureFor(Object* texture);

    int drawCalls() const { return m_DrawCalls; }
    void ResetStats() { m_DrawCalls = 0; }
    void SetTime(float seconds) { m_Time = seconds; }

private:
    struct Uniform {
        int location;
        unsigned type;
    };
    struct Program {
        unsigned id = 0;
        std::map<std::string, Uniform, std::less<>> uniforms;
    };
    struct Uploaded {
        Ref<Object> owner;
        unsigned id = 0;
        std::uint64_t version = ~0ull;
    };

    Program* ProgramFor(const Shader& shader, int pass, const Material* material);
    Status Compile(const Shader& shader, int pass, const std::string& defines, Program& out);
    void ApplyUniforms(Program& p, const Material* material, const class MaterialPropertyBlock* block,
                       Object* mainTexture, const Matrix4x4& viewProjection);
    void ApplyState(const struct DrawState& s);
    void CollectDeadTextures();

    int m_MaxTextureSize = 0;
    unsigned m_White = 0;
    unsigned m_Vao = 0, m_Vbo = 0, m_Ibo = 0;
    std::size_t m_VboSize = 0, m_IboSize = 0;
    std::map<std::string, Program> m_Programs;
    std::set<std::string> m_Failed;   // programs that did not compile (logged once)
    std::set<std::string> m_Refused;  // textures refused (logged once)
    std::unordered_map<const Object*, Uploaded> m_Textures;
    int m_DrawCalls = 0;
    float m_Time = 0.0f;
    int m_TargetWidth = 1, m_TargetHeight = 1;
    Rect m_Viewport;
    int m_Frames = 0;
};

}  // namespace platform
