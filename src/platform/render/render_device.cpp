/*
 * Does the GL work of a frame: compiles shader passes, uploads textures and sends vertex data to
 * the bound target. BindTarget comes first, because Clear and the screen uniforms use what it
 * records. Draw and Blit then share one path: ProgramFor finds or compiles a program,
 * ApplyUniforms fills its uniforms and binds textures through TextureFor, and the triangles go out
 * through one vertex array and its two buffers. Programs are cached for the device's life,
 * textures until a sweep finds their owner gone. A program that does not compile is replaced by
 * the error shader.
 */
#include "platform/render/render_device.h"

#include <vector>

#include "platform/core/log.h"
#include "platform/graphics/material.h"
#include "platform/graphics/texture_2d.h"
#include "platform/render/draw_list.h"
#include "platform/render/gl.h"
#include "platform/render/material_property_block.h"
#include "platform/render/render_texture.h"
#include "platform/render/shader.h"
#include "platform/render/shader_library.h"

namespace platform {
namespace {

// Turns the shader's properties into GLSL uniforms. _MainTex is left out because kBuiltins
// declares it already, and a Color, like a Vector, becomes a vec4.
std::string PropertyDeclarations(const Shader& shader) {
    std::string out;
    for (const auto& p : shader.properties()) {
        if (p.name == "_MainTex") continue;
        switch (p.type) {
            case Shader::PropertyType::Float:
                out += "uniform float " + p.name + ";\n";
                break;
            case Shader::PropertyType::Color:
            case Shader::PropertyType::Vector:
                out += "uniform vec4 " + p.name + ";\n";
                break;
            case Shader::PropertyType::Texture:
                out += "uniform sampler2D " + p.name + ";\n";
                break;
        }
    }
    return out;
}

// #version has to open a GLSL ES 3.00 source, so this goes ahead of even the keyword defines.
constexpr const char* kPrelude =
    "#version 300 es\n"
    "precision highp float;\n"
    "precision highp int;\n";

// ApplyUniforms matches these names by text, so renaming one here means renaming it there.
constexpr const char* kBuiltins =
    "uniform mat4 u_Matrix;\n"
    "uniform vec4 _Time;\n"
    "uniform vec4 _ScreenParams;\n"
    "uniform sampler2D _MainTex;\n"
    "uniform vec4 _MainTex_TexelSize;\n";

// The compiled stage, or the compiler's log.
Result<unsigned> CompileStage(GLenum type, const std::string& source) {
    GLuint s = glCreateShader(type);
    const char* src = source.c_str();
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
        // The length GL reports counts the closing null, so trailing nulls and newlines are
        // trimmed below. A length of 0 still gets a one-byte buffer.
        std::string text(len > 0 ? len : 1, '\0');
        glGetShaderInfoLog(s, len, nullptr, text.data());
        while (!text.empty() && (text.back() == '\0' || text.back() == '\n')) text.pop_back();
        glDeleteShader(s);
        return Status::Error(std::move(text));
    }
    // The caller now owns the shader object and has to delete it.
    return s;
}

}  // namespace

RenderDevice::RenderDevice() {
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &m_MaxTextureSize);
    glGenTextures(1, &m_White);
    glBindTexture(GL_TEXTURE_2D, m_White);
    const std::uint8_t white[4] = {255, 255, 255, 255};
    // One opaque white texel: multiplied into a colour it changes nothing, so TextureFor can
    // return it where there is no usable texture.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // GL's default minifying filter wants mipmaps; without them the texture would be incomplete
    // and sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glGenVertexArrays(1, &m_Vao);
    glGenBuffers(1, &m_Vbo);
    glGenBuffers(1, &m_Ibo);
    // The vertex array records the element buffer and, at each glVertexAttribPointer call, the
    // array buffer bound at that moment. The GL_ARRAY_BUFFER binding itself is not part of it, so
    // Draw and Blit bind m_Vbo again before filling it.
    glBindVertexArray(m_Vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_Vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_Ibo);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    // Locations 0, 1 and 2 have to match the layout qualifiers Compile puts into the vertex stage.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, position)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, uv)));
    // Normalised: a colour byte of 255 reaches the shader as 1.0, and 51 as 0.2.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, color)));
    glBindVertexArray(0);
}

RenderDevice::~RenderDevice() {
    // A program that failed to compile stays in the map with id 0, so there is nothing to delete
    // for it.
    for (auto& [key, p] : m_Programs)
        if (p.id) glDeleteProgram(p.id);
    for (auto& [obj, t] : m_Textures)
        if (t.id) glDeleteTextures(1, &t.id);
    glDeleteTextures(1, &m_White);
    glDeleteBuffers(1, &m_Vbo);
    glDeleteBuffers(1, &m_Ibo);
    glDeleteVertexArrays(1, &m_Vao);
}

// Keeps the target's size for _ScreenParams and the viewport for Clear, so it has to run before
// either is needed. Fractions of the viewport are cut off: 10.7 becomes 10.
void RenderDevice::BindTarget(unsigned framebuffer, const Rect& viewport, int targetWidth, int targetHeight) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(static_cast<GLint>(viewport.x), static_cast<GLint>(viewport.y),
               static_cast<GLsizei>(viewport.width), static_cast<GLsizei>(viewport.height));
    m_TargetWidth = targetWidth;
    m_TargetHeight = targetHeight;
    m_Viewport = viewport;
}

// glClear obeys the write masks, so each mask is opened before its buffer is cleared. A
// StencilMode::Test batch, for one, leaves the stencil mask at 0, and old mask levels would
// survive the clear.
void RenderDevice::Clear(bool color, const Color& c, bool depthAndStencil) {
    GLbitfield bits = 0;
    if (color) {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(c.r, c.g, c.b, c.a);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (depthAndStencil) {
        glDepthMask(GL_TRUE);
        glStencilMask(0xff);
        glClearDepthf(1.0f);
        glClearStencil(0);
        bits |= GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
    }
    // Only the viewport: cameras sharing a target clear their own part.
    glEnable(GL_SCISSOR_TEST);
    // glClear ignores the viewport but respects the scissor box, so the viewport is set as one.
    glScissor(static_cast<GLint>(m_Viewport.x), static_cast<GLint>(m_Viewport.y),
              static_cast<GLsizei>(m_Viewport.width), static_cast<GLsizei>(m_Viewport.height));
    if (bits) glClear(bits);
    glDisable(GL_SCISSOR_TEST);
}

// Builds both stages from the same text: version, keyword defines, built-in uniforms, properties,
// the shader's common code, then the pass. The defines come early so that the common and pass code
// can test them. `out` is filled only after a successful link; on an error its id stays 0, which
// ProgramFor reads as failed.
Status RenderDevice::Compile(const Shader& shader, int pass, const std::string& defines, Program& out) {
    const std::string decl = PropertyDeclarations(shader);
    const Shader::Pass& p = shader.pass(pass);
    const std::string common = std::string(kPrelude) + defines + kBuiltins + decl + shader.common();
    const auto vs = CompileStage(
        GL_VERTEX_SHADER,
        common +
            "layout(location = 0) in vec3 a_Position;\nlayout(location = 1) in vec2 a_TexCoord;\n"
            "layout(location = 2) in vec4 a_Color;\n" +
            p.vertex);
    if (!vs) return Status::Error("vertex stage: " + vs.message());
    const auto fs = CompileStage(GL_FRAGMENT_SHADER, common + "out vec4 o_Color;\n" + p.fragment);
    if (!fs) {
        // The vertex stage has compiled by now and would leak if it were not deleted here.
        glDeleteShader(*vs);
        return Status::Error("fragment stage: " + fs.message());
    }
    const GLuint prog = glCreateProgram();
    glAttachShader(prog, *vs);
    glAttachShader(prog, *fs);
    glLinkProgram(prog);
    // Attached shaders are only marked for deletion and go when the program goes, so this is right
    // whether or not the link worked.
    glDeleteShader(*vs);
    glDeleteShader(*fs);
    GLint ok = 0;
    glGetProgramiv(prog, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetProgramiv(prog, GL_INFO_LOG_LENGTH, &len);
        std::string text(len > 0 ? len : 1, '\0');
        glGetProgramInfoLog(prog, len, nullptr, text.data());
        glDeleteProgram(prog);
        return Status::Error("link: " + text);
    }
    out.id = prog;
    GLint count = 0;
    glGetProgramiv(prog, GL_ACTIVE_UNIFORMS, &count);
    // Lists just the uniforms the linker kept, so one that is declared but unused never reaches
    // ApplyUniforms.
    for (GLint i = 0; i < count; ++i) {
        char name[256];
        GLsizei len = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(prog, i, sizeof(name), &len, &size, &type, name);
        out.uniforms[std::string(name, len)] = {glGetUniformLocation(prog, name), type};
    }
    return Status::Ok();
}

// Looks a program up by shader serial, pass and enabled keywords, compiling it on first use.
// Serial 7, pass 0 and keyword GLOW give the key "7/0/GLOW". Keywords are walked in the shader's
// order, so the order in which a material enabled them does not matter. A pass out of range
// becomes pass 0.
RenderDevice::Program* RenderDevice::ProgramFor(const Shader& shader, int pass, const Material* material) {
    if (pass < 0 || pass >= shader.passCount()) pass = 0;
    std::string defines;
    std::string key = std::to_string(shader.serial()) + "/" + std::to_string(pass);
    if (material)
        for (const auto& k : shader.keywords())
            if (material->IsKeywordEnabled(k)) {
                defines += "#define " + k + " 1\n";
                key += "/" + k;
            }
    auto it = m_Programs.find(key);
    // An entry with id 0 is an earlier failure: it gives null at once, without a second compile or
    // log line.
    if (it != m_Programs.end()) return it->second.id ? &it->second : nullptr;
    // Entered before compiling, so a failure is remembered too. std::map nodes do not move, so the
    // pointer handed out stays valid as programs are added.
    Program& p = m_Programs[key];
    if (Status compiled = Compile(shader, pass, defines, p); !compiled) {
        Log::Error("shader " + shader.name() + " does not compile (pass " + std::to_string(pass) + ", " +
                   compiled.message() + "); drawn with the error shader");
        return nullptr;
    }
    return &p;
}

// Uploads when there is no cached copy or its version differs. An upload binds to whichever
// texture unit is active, so the caller selects the unit first.
unsigned RenderDevice::TextureFor(Object* texture) {
    if (!texture) return m_White;
    if (auto* rt = dynamic_cast<RenderTexture*>(texture)) {
        // A render texture gets its GL objects on first use and supplies its own GL texture, so it
        // is not entered in m_Textures.
        if (!rt->IsCreated() && !rt->Create()) return m_White;
        return rt->glTexture();
    }
    auto* t2d = dynamic_cast<Texture2D*>(texture);
    if (!t2d || t2d->width() <= 0 || t2d->height() <= 0) return m_White;
    Uploaded& u = m_Textures[texture];
    if (u.id && u.owner.Get() != texture) {
        // Another texture now lives at this address.
        glDeleteTextures(1, &u.id);
        u = {};
    }
    // The version alone decides: pixels changed without a new version are not uploaded.
    if (u.id && u.version == t2d->version()) return u.id;
    if (t2d->width() > m_MaxTextureSize || t2d->height() > m_MaxTextureSize) {
        // insert reports true only the first time, so a texture name is logged once.
        if (m_Refused.insert(t2d->name()).second)
            Log::Error("texture " + t2d->name() + ": " + std::to_string(t2d->width()) + "x" +
                       std::to_string(t2d->height()) + " is larger than the GL limit of " +
                       std::to_string(m_MaxTextureSize) + "; not drawn");
        m_Textures.erase(texture);
        return m_White;
    }
    if (!u.id) glGenTextures(1, &u.id);
    u.owner = Ref<Object>(texture);
    u.version = t2d->version();
    glBindTexture(GL_TEXTURE_2D, u.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t2d->width(), t2d->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 t2d->rawData().data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return u.id;
}

// Frees the GL copies of textures whose owner reference has become null. erase returns the next
// iterator, so the loop steps forward itself only when it keeps an entry.
void RenderDevice::CollectDeadTextures() {
    for (auto it = m_Textures.begin(); it != m_Textures.end();) {
        if (!it->second.owner.Get()) {
            if (it->second.id) glDeleteTextures(1, &it->second.id);
            it = m_Textures.erase(it);
        } else {
            ++it;
        }
    }
}

// Gives each active uniform a value by name and type, with the block ahead of the material.
// Built-in names are matched first, so neither can override u_Matrix, _Time or _ScreenParams.
// Uniforms of a type not handled here are left untouched.
void RenderDevice::ApplyUniforms(Program& p, const Material* material, const MaterialPropertyBlock* block,
                                 Object* mainTexture, const Matrix4x4& viewProjection) {
    int unit = 0;
    auto bindTexture = [&](int location, Object* tex, const std::string& name) {
        // The unit is made active before TextureFor, because an upload there binds a texture too
        // and would otherwise displace the one on the previous unit.
        glActiveTexture(GL_TEXTURE0 + unit);
        const unsigned id = TextureFor(tex);
        glBindTexture(GL_TEXTURE_2D, id);
        glUniform1i(location, unit);
        ++unit;
        if (name == "_MainTex") {
            auto it = p.uniforms.find("_MainTex_TexelSize");
            if (it != p.uniforms.end()) {
                float w = 1, h = 1;
                if (auto* t = dynamic_cast<Texture2D*>(tex)) w = float(t->width()), h = float(t->height());
                if (auto* t = dynamic_cast<RenderTexture*>(tex))
                    w = float(t->width()), h = float(t->height());
                // A 256x128 texture gives (1/256, 1/128, 256, 128). With a null texture w and h
                // stay 1, the size of the white one.
                glUniform4f(it->second.location, 1.0f / w, 1.0f / h, w, h);
            }
        }
    };
    for (auto& [name, u] : p.uniforms) {
        if (name == "_MainTex_TexelSize") continue;  // set with _MainTex
        if (name == "u_Matrix") {
            float m[16];
            // With GL_FALSE, GL reads the 16 floats column by column, so viewProjection[i] has to
            // number them that way.
            for (int i = 0; i < 16; ++i) m[i] = viewProjection[i];
            glUniformMatrix4fv(u.location, 1, GL_FALSE, m);
        } else if (name == "_Time") {
            // At 10 seconds this is (0.5, 10, 20, 30).
            glUniform4f(u.location, m_Time / 20.0f, m_Time, m_Time * 2.0f, m_Time * 3.0f);
        } else if (name == "_ScreenParams") {
            // A target 800 wide gives z = 1 + 1/800 = 1.00125, so the sizes passed to BindTarget
            // have to be above 0.
            glUniform4f(u.location, float(m_TargetWidth), float(m_TargetHeight), 1.0f + 1.0f / m_TargetWidth,
                        1.0f + 1.0f / m_TargetHeight);
        } else if (u.type == GL_SAMPLER_2D) {
            // Tried in order: the block, the texture passed in for _MainTex, the material. If all
            // give null, TextureFor supplies white.
            Object* tex = nullptr;
            if (block) tex = block->GetTexture(name);
            if (!tex && name == "_MainTex") tex = mainTexture;
            if (!tex && material) tex = material->GetTexture(name);
            bindTexture(u.location, tex, name);
        } else if (u.type == GL_FLOAT) {
            float v = 0.0f;
            // Asking whether the block holds the name, not what its value is, lets a 0 set there
            // still hide the material's value.
            if (block && block->floats().count(name))
                v = block->GetFloat(name);
            else if (material)
                v = material->GetFloat(name);
            glUniform1f(u.location, v);
        } else if (u.type == GL_FLOAT_VEC4) {
            // With no value from block or material, a name containing "Color" gets (1, 1, 1, 1),
            // so a tint leaves the picture as it is; other names get a default Vector4.
            Vector4 v(1, 1, 1, 1);
            if (block && block->vectors().count(name))
                v = block->GetVector(name);
            else if (material && material->HasProperty(name))
                v = material->GetVector(name);
            else if (name.find("Color") == std::string::npos)
                v = Vector4();
            glUniform4f(u.location, v.x, v.y, v.z, v.w);
        }
    }
}

// Masks nest by counting in the stencil buffer: the outermost mask has ref 1 and raises 0 to 1,
// its content tests for 1, and a mask inside it has ref 2. A pop needs the ref and the shape of
// its push to bring the count back down.
void RenderDevice::ApplyState(const DrawState& s) {
    glColorMask(s.colorWrite, s.colorWrite, s.colorWrite, s.colorWrite);
    switch (s.stencil) {
        case StencilMode::None:
            glDisable(GL_STENCIL_TEST);
            break;
        case StencilMode::Test:
            glEnable(GL_STENCIL_TEST);
            // Masked content reads the stencil but must not change it.
            glStencilMask(0x00);
            glStencilFunc(GL_EQUAL, s.stencilRef, 0xff);
            glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
            break;
        case StencilMode::PushMask:
            glEnable(GL_STENCIL_TEST);
            glStencilMask(0xff);
            // Comparing with ref - 1 confines a nested mask to its parent: with ref 2, only pixels
            // at 1 go up to 2.
            glStencilFunc(GL_EQUAL, s.stencilRef - 1, 0xff);
            glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
            break;
        case StencilMode::PopMask:
            glEnable(GL_STENCIL_TEST);
            glStencilMask(0xff);
            glStencilFunc(GL_EQUAL, s.stencilRef, 0xff);
            glStencilOp(GL_KEEP, GL_KEEP, GL_DECR);
            break;
    }
    if (s.clip) {
        glEnable(GL_SCISSOR_TEST);
        // GL rejects a negative size and would keep the old scissor box; 0 instead lets nothing
        // through.
        glScissor(static_cast<GLint>(s.clipRect.x), static_cast<GLint>(s.clipRect.y),
                  static_cast<GLsizei>(s.clipRect.width > 0 ? s.clipRect.width : 0),
                  static_cast<GLsizei>(s.clipRect.height > 0 ? s.clipRect.height : 0));
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
}

// Uploads the whole list once, then draws it batch by batch. Depth testing is off, so list order
// alone decides what covers what.
void RenderDevice::Draw(const DrawList& list, const Matrix4x4& viewProjection, const Shader& fallback) {
    if (list.batches().empty()) return;
    // Counts calls that have batches, not frames, so dead textures are swept every 120 such calls.
    if (++m_Frames % 120 == 0) CollectDeadTextures();
    glBindVertexArray(m_Vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_Vbo);
    const std::size_t vbytes = list.vertices().size() * sizeof(Vertex);
    const std::size_t ibytes = list.indices().size() * sizeof(std::uint32_t);
    // Orphan and refill: the driver need not wait for the previous draw.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vbytes), list.vertices().data(), GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(ibytes), list.indices().data(),
                 GL_STREAM_DRAW);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that coverage adds up: alpha 0.5 over an opaque target gives
    // 0.5 + 0.5 = 1, where GL_SRC_ALPHA for alpha too would give 0.25 + 0.5 = 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    for (const DrawBatch& b : list.batches()) {
        const Material* mat = b.state.material;
        const Shader* shader = mat ? Shader::Find(mat->shaderName()) : &fallback;
        if (!shader) {
            if (m_Failed.insert("missing:" + mat->shaderName()).second)
                Log::Error("material " + mat->name() + ": no shader named \"" + mat->shaderName() +
                           "\"; drawn with the error shader");
            shader = &ShaderLibrary::Error();
        }
        Program* p = ProgramFor(*shader, 0, mat);
        if (!p) p = ProgramFor(ShaderLibrary::Error(), 0, nullptr);
        // Null here means the error shader does not compile either; the batch is skipped.
        if (!p) continue;
        glUseProgram(p->id);
        ApplyUniforms(*p, mat, b.state.block, b.state.texture, viewProjection);
        ApplyState(b.state);
        // The last argument is a byte offset into the bound index buffer: firstIndex 6 gives 24.
        glDrawElements(
            GL_TRIANGLES, static_cast<GLsizei>(b.indexCount), GL_UNSIGNED_INT,
            reinterpret_cast<void*>(static_cast<std::uintptr_t>(b.firstIndex) * sizeof(std::uint32_t)));
        ++m_DrawCalls;
    }
    // The last batch may have left colour writes off, or a stencil test or clip on, which would
    // leak into later drawing.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
}

// `source` reaches the shader as _MainTex. A destination stays bound afterwards, so drawing
// elsewhere needs BindTarget again; if it cannot be created, nothing is drawn.
void RenderDevice::Blit(Object* source, RenderTexture* destination, const Material* material, int pass) {
    int w = m_TargetWidth, h = m_TargetHeight;
    if (destination) {
        if (!destination->Create()) return;
        w = destination->width(), h = destination->height();
        BindTarget(destination->glFramebuffer(), Rect(0, 0, float(w), float(h)), w, h);
    }
    const Shader* shader = material ? Shader::Find(material->shaderName()) : &ShaderLibrary::Blit();
    if (!shader) shader = &ShaderLibrary::Error();
    Program* p = ProgramFor(*shader, pass, material);
    if (!p) p = ProgramFor(ShaderLibrary::Error(), 0, nullptr);
    if (!p) return;
    // The corners are already in clip space and the matrix passed is the identity, so the quad
    // fills the viewport.
    const Vertex quad[4] = {{{-1, -1, 0}, {0, 0}, {255, 255, 255, 255}},
                            {{-1, 1, 0}, {0, 1}, {255, 255, 255, 255}},
                            {{1, 1, 0}, {1, 1}, {255, 255, 255, 255}},
                            {{1, -1, 0}, {1, 0}, {255, 255, 255, 255}}};
    const std::uint32_t idx[6] = {0, 1, 2, 2, 3, 0};
    glBindVertexArray(m_Vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_Vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(idx), idx, GL_STREAM_DRAW);
    // The result replaces what is there, alpha included, instead of being blended over it.
    glDisable(GL_BLEND);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glUseProgram(p->id);
    ApplyUniforms(*p, material, nullptr, source, Matrix4x4::identity());
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
    ++m_DrawCalls;
    glBindVertexArray(0);
}

}  // namespace platform
