#include "platform/render/shader_library.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <stdexcept>

#include "platform/content/content_system.h"
#include "platform/render/shader.h"

namespace platform {
namespace {

constexpr std::string_view kDefault = R"(#property _MainTex texture
#property _Color color 1 1 1 1
#vertex
out vec2 v_TexCoord;
out vec4 v_Color;
void main() {
    v_TexCoord = a_TexCoord;
    v_Color = a_Color * _Color;
    gl_Position = u_Matrix * vec4(a_Position, 1.0);
}
#fragment
in vec2 v_TexCoord;
in vec4 v_Color;
void main() {
    o_Color = texture(_MainTex, v_TexCoord) * v_Color;
}
)";

constexpr std::string_view kError = R"(#vertex
void main() {
    gl_Position = u_Matrix * vec4(a_Position, 1.0);
}
#fragment
void main() {
    o_Color = vec4(1.0, 0.0, 1.0, 1.0);
}
)";

constexpr std::string_view kBlit = R"(#property _MainTex texture
#vertex
out vec2 v_TexCoord;
void main() {
    v_TexCoord = a_TexCoord;
    gl_Position = u_Matrix * vec4(a_Position, 1.0);
}
#fragment
in vec2 v_TexCoord;
void main() {
    o_Color = texture(_MainTex, v_TexCoord);
}
)";

// The effect shaders whose property names the shell's components write.
constexpr std::string_view kSolidColor = R"(#property _MainTex texture
#property _Color color 1 1 1 1
#property _SolidColorMode float 0
#vertex
out vec2 v_TexCoord;
out vec4 v_Color;
void main() {
    v_TexCoord = a_TexCoord;
    v_Color = a_Color * _Color;
    gl_Position = u_Matrix * vec4(a_Position, 1.0);
}
#fragment
in vec2 v_TexCoord;
in vec4 v_Color;
void main() {
    vec4 c = texture(_MainTex, v_TexCoord);
    // Solid mode keeps the picture's shape and paints it in the vertex colour.
    o_Color = mix(c * v_Color, vec4(v_Color.rgb, c.a * v_Color.a), _SolidColorMode);
}
)";

constexpr std::string_view kGaussianBlur = R"(#property _MainTex texture
#property _BlurSize float 1
vec4 Blur(vec2 uv, vec2 step) {
    const float w[5] = float[5](0.227027, 0.1945946, 0.1216216, 0.054054, 0.016216);
    vec4 c = texture(_MainTex, uv) * w[0];
    for (int i = 1; i < 5; ++i) {
        c += texture(_MainTex, uv + step * float(i)) * w[i];
        c += texture(_MainTex, uv - step * float(i)) * w[i];
    }
    return c;
}
#pass
#vertex
out vec2 v_TexCoord;
void main() { v_TexCoord = a_TexCoord; gl_Position = u_Matrix * vec4(a_Position, 1.0); }
#fragment
in vec2 v_TexCoord;
void main() { o_Color = Blur(v_TexCoord, vec2(_MainTex_TexelSize.x * _BlurSize, 0.0)); }
#pass
#vertex
out vec2 v_TexCoord;
void main() { v_TexCoord = a_TexCoord; gl_Position = u_Matrix * vec4(a_Position, 1.0); }
#fragment
in vec2 v_TexCoord;
void main() { o_Color = Blur(v_TexCoord, vec2(0.0, _MainTex_TexelSize.y * _BlurSize)); }
)";

struct Library {
    // Per name, the shaders in registration order; the last one is in use.
    std::map<std::string, std::vector<Shader*>, std::less<>> byName;
    std::map<const Shader*, std::unique_ptr<Shader>> owned;  // built-ins and shaders registered in code
    struct Asked {
        std::chrono::steady_clock::time_point at;
        std::chrono::steady_clock::duration wait = std::chrono::seconds(1);
    };
    std::map<std::string, Asked, std::less<>> contentAsked;

    Library() {
        Add(kDefault, "Sprites/Default");
        Add(kDefault, "UI/Default");
        Add(kError, "Hidden/Error");
        Add(kBlit, "Hidden/Blit");
        Add(kSolidColor, "UI/SolidColor");
        Add(kGaussianBlur, "Hidden/GaussianBlur");
    }
    ~Library() { gone = true; }
    // Content shaders outliving the library (destroyed at exit after it) must not come back to it.
    static inline bool gone = false;
    void Add(std::string_view source, const std::string& name) {
        auto shader = Shader::Parse(source, name);
        // The built-in texts are part of the program: one that does not parse is a bug.
        if (!shader) throw std::logic_error(shader.message());
        Own(std::move(*shader));
    }
    void Own(std::unique_ptr<Shader> shader) {
        auto& list = byName[shader->name()];
        // The older shader registered in code under this name goes; content shaders stay in front.
        for (auto it = list.begin(); it != list.end(); ++it)
            if (owned.count(*it)) {
                owned.erase(*it);
                list.erase(it);
                break;
            }
        list.insert(std::find_if(list.begin(), list.end(), [](const Shader* s) { return s->fromContent(); }),
                    shader.get());
        owned[shader.get()] = std::move(shader);
    }
};

Library& Lib() {
    static Library lib;
    return lib;
}

bool Inserted(const std::vector<Shader*>& list, const Shader* s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

// Loads the content's shader of that name when its bundle is here; registering happens in the builder. A
// name the content has but cannot give (a shader that does not parse, a bundle not downloaded yet) is
// asked again ever more rarely, so its error is not logged every second.
void AskContent(Library& l, const std::string& name) {
    ContentSystem* content = ContentSystem::Current();
    if (!content) return;
    const auto now = std::chrono::steady_clock::now();
    auto [it, fresh] = l.contentAsked.try_emplace(name);
    Library::Asked& asked = it->second;
    if (!fresh && now - asked.at < asked.wait) return;
    asked.at = now;
    if (content->ResolveAssetNow(name, ResourceType::Shader)) return;
    const bool listed = !content->Locate(name, ResourceType::Shader).empty();
    using Wait = std::chrono::steady_clock::duration;
    asked.wait =
        listed ? std::min<Wait>(asked.wait * 2, std::chrono::seconds(64)) : Wait(std::chrono::seconds(1));
}

}  // namespace

Shader* ShaderLibrary::Find(const std::string& name) {
    Library& l = Lib();
    auto it = l.byName.find(name);
    if (it != l.byName.end() && !it->second.empty() && it->second.back()->fromContent())
        return it->second.back();
    AskContent(l, name);
    it = l.byName.find(name);
    return it == l.byName.end() || it->second.empty() ? nullptr : it->second.back();
}

Shader& ShaderLibrary::Error() {
    return *Find("Hidden/Error");
}

Shader& ShaderLibrary::SpriteDefault() {
    return *Find("Sprites/Default");
}

Shader& ShaderLibrary::UIDefault() {
    return *Find("UI/Default");
}

Shader& ShaderLibrary::Blit() {
    return *Find("Hidden/Blit");
}

Status ShaderLibrary::Register(std::string_view source, const std::string& name) {
    auto shader = Shader::Parse(source, name);
    if (!shader) return shader.status();
    Register(std::move(*shader));
    return Status::Ok();
}

void ShaderLibrary::Register(std::unique_ptr<Shader> shader) {
    if (shader) Lib().Own(std::move(shader));
}

void ShaderLibrary::AddContent(Shader& shader) {
    Library& l = Lib();
    auto& list = l.byName[shader.name()];
    if (Inserted(list, &shader)) return;
    shader.m_FromContent = true;
    list.push_back(&shader);
}

void ShaderLibrary::Forget(const Shader* shader) {
    if (Library::gone) return;
    Library& l = Lib();
    auto it = l.byName.find(shader->name());
    if (it == l.byName.end()) return;
    auto& list = it->second;
    list.erase(std::remove(list.begin(), list.end(), shader), list.end());
    // The content may have another copy (a newer catalog): ask again on the next lookup.
    l.contentAsked.erase(shader->name());
}

std::vector<std::string> ShaderLibrary::names() {
    std::vector<std::string> out;
    for (const auto& [name, list] : Lib().byName)
        if (!list.empty()) out.push_back(name);
    return out;
}

}  // namespace platform
