#include "platform/render/shader_library.h"

#include <map>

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
    std::map<std::string, std::unique_ptr<Shader>, std::less<>> shaders;

    Library() {
        Add(kDefault, "Sprites/Default");
        Add(kDefault, "UI/Default");
        Add(kError, "Hidden/Error");
        Add(kBlit, "Hidden/Blit");
        Add(kSolidColor, "UI/SolidColor");
        Add(kGaussianBlur, "Hidden/GaussianBlur");
    }
    void Add(std::string_view source, const std::string& name) {
        std::string error;
        shaders[name] = Shader::Parse(source, name, &error);
    }
};

Library& Lib() {
    static Library lib;
    return lib;
}

}  // namespace

Shader* ShaderLibrary::Find(const std::string& name) {
    auto& l = Lib().shaders;
    auto it = l.find(name);
    return it == l.end() ? nullptr : it->second.get();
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

bool ShaderLibrary::Register(std::string_view source, const std::string& name, std::string* error) {
    auto shader = Shader::Parse(source, name, error);
    if (!shader) return false;
    Register(std::move(shader));
    return true;
}

void ShaderLibrary::Register(std::unique_ptr<Shader> shader) {
    if (!shader) return;
    std::string name = shader->name();
    Lib().shaders[name] = std::move(shader);
}

std::vector<std::string> ShaderLibrary::names() {
    std::vector<std::string> out;
    for (const auto& [name, s] : Lib().shaders) out.push_back(name);
    return out;
}

}  // namespace platform
