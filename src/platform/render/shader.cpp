/*
 * Reads a shader asset's text in one walk over its lines: directives fill in properties, keywords
 * and passes, and other lines go to whichever section is open. The asset builder at the end parses
 * the content's bytes and enters the result in ShaderLibrary, which keeps a plain pointer to it.
 * The destructor takes that pointer out again, so a content shader can be found exactly as long as
 * it lives. Materials are tied to a shader by its name, not by a pointer.
 */
#include "platform/render/shader.h"

#include <sstream>

#include "platform/content/asset_builder.h"
#include "platform/graphics/material.h"
#include "platform/reflect/type_builder.h"
#include "platform/render/shader_library.h"

namespace platform {

Result<std::unique_ptr<Shader>> Shader::Parse(std::string_view source, std::string name) {
    static std::uint64_t serials = 0;
    auto shader = std::make_unique<Shader>();
    shader->SetName(name);
    // Counting starts at 1, so 0 stays the value of a shader that was not parsed. A text that
    // fails below still uses up its number.
    shader->m_Serial = ++serials;
    // Messages carry the name passed in, even after a #name line has renamed the shader.
    auto fail = [&](int line, const std::string& what) {
        return Status::Error("shader " + name + ": line " + std::to_string(line) + ": " + what);
    };
    enum class Section { Common, Vertex, Fragment } section = Section::Common;
    std::istringstream in{std::string(source)};
    std::string line;
    int lineNo = 0;
    // A "#line" keeps the compiler's messages on the asset's own line numbers.
    auto append = [&](std::string& to) { to += line + "\n"; };
    // A text with one pass may leave out #pass: the first #vertex or #fragment then creates the
    // pass here.
    auto currentPass = [&]() -> Pass& {
        if (shader->m_Passes.empty()) shader->m_Passes.emplace_back();
        return shader->m_Passes.back();
    };
    while (std::getline(in, line)) {
        ++lineNo;
        std::istringstream words(line);
        std::string first;
        // Leading blanks are skipped, so an indented directive counts too. Any other word starting
        // with "#", such as #define, matches no branch and is kept as shader code by the switch.
        words >> first;
        if (first == "#property") {
            Property p;
            std::string type;
            words >> p.name >> type;
            if (p.name.empty()) return fail(lineNo, "#property needs a name and a type");
            float v[4] = {0, 0, 0, 0};
            int want = 0;
            if (type == "float")
                p.type = PropertyType::Float, want = 1;
            else if (type == "color")
                p.type = PropertyType::Color, want = 4;
            else if (type == "vector")
                p.type = PropertyType::Vector, want = 4;
            else if (type == "texture")
                p.type = PropertyType::Texture;
            else
                return fail(lineNo, "unknown property type \"" + type + "\" (float, color, vector, texture)");
            for (int i = 0; i < want; ++i)
                if (!(words >> v[i])) {
                    // Only the first value is required. The rest stay 0, so "color 1 0.5" gives
                    // (1, 0.5, 0, 0).
                    if (i == 0) return fail(lineNo, "property " + p.name + " needs its default value");
                    break;
                }
            p.value = Vector4(v[0], v[1], v[2], v[3]);
            shader->m_Properties.push_back(std::move(p));
            continue;
        }
        if (first == "#name") {
            std::string declared;
            words >> declared;
            if (declared.empty()) return fail(lineNo, "#name needs the shader's name");
            shader->SetName(declared);
            continue;
        }
        if (first == "#keywords") {
            std::string k;
            while (words >> k) shader->m_Keywords.push_back(k);
            continue;
        }
        if (first == "#pass") {
            shader->m_Passes.emplace_back();
            // Code between a #pass line and its first stage belongs to no stage and is dropped;
            // shared code has to stand before the first pass.
            section = Section::Common;
            continue;
        }
        if (first == "#vertex") {
            section = Section::Vertex;
            currentPass().vertex += "#line " + std::to_string(lineNo + 1) + "\n";
            continue;
        }
        if (first == "#fragment") {
            section = Section::Fragment;
            currentPass().fragment += "#line " + std::to_string(lineNo + 1) + "\n";
            continue;
        }
        switch (section) {
            case Section::Common:
                if (shader->m_Passes.empty()) append(shader->m_Common);
                break;
            case Section::Vertex:
                append(currentPass().vertex);
                break;
            case Section::Fragment:
                append(currentPass().fragment);
                break;
        }
    }
    if (shader->m_Passes.empty()) return fail(lineNo, "no #vertex and #fragment stages");
    // The "#line" text makes a stage non-empty as soon as its directive is seen, so this checks
    // that both directives are there, not that code follows them.
    for (std::size_t i = 0; i < shader->m_Passes.size(); ++i)
        if (shader->m_Passes[i].vertex.empty() || shader->m_Passes[i].fragment.empty())
            return fail(lineNo, "pass " + std::to_string(i) + " needs both a #vertex and a #fragment stage");
    return shader;
}

Shader::~Shader() {
    // The flag is set only by AddContent. Shaders owned by the library are destroyed while it
    // edits its own list, and must not call back into it. Forget looks the shader up by its
    // current name, which therefore has to be the one it was added under.
    if (m_FromContent) ShaderLibrary::Forget(this);
}

const Shader::Property* Shader::FindProperty(std::string_view name) const {
    // With duplicate names the first declaration wins. The pointer leads into this shader's own
    // vector and ends with the shader.
    for (const auto& p : m_Properties)
        if (p.name == name) return &p;
    return nullptr;
}

std::unique_ptr<Material> Shader::CreateMaterial(std::string name) const {
    auto m = std::make_unique<Material>(this->name());
    m->SetName(name.empty() ? this->name() : std::move(name));
    for (const auto& p : m_Properties) {
        switch (p.type) {
            case PropertyType::Float:
                m->SetFloat(p.name, p.value.x);
                break;
            case PropertyType::Color:
            case PropertyType::Vector:
                m->SetVector(p.name, p.value);
                break;
            case PropertyType::Texture:
                // A texture property has no default in the text, so nothing is set for it.
                break;
        }
    }
    return m;
}

Shader* Shader::Find(const std::string& name) {
    return ShaderLibrary::Find(name);
}

void RegisterShaderTypes() {
    Register<Shader>("Shader")
        .Base<Object>()
        .Doc("A GLSL ES 3.0 shader asset with its properties, keywords and passes.")
        .Property("passCount", &Shader::passCount)
        .StaticMethod("Find", &Shader::Find, {"name"});
}

void RegisterShaderAssets() {
    RegisterAssetBuilder(
        ResourceType::Shader,
        [](const std::string& name,
           const std::vector<std::uint8_t>& bytes) -> Result<std::unique_ptr<Object>> {
            auto shader = Shader::Parse({reinterpret_cast<const char*>(bytes.data()), bytes.size()}, name);
            if (!shader) return shader.status();
            // Registered only after a successful parse, and before ownership moves on: moving the
            // unique_ptr leaves the object's address, which the library now holds, unchanged.
            ShaderLibrary::AddContent(**shader);
            return std::unique_ptr<Object>(std::move(*shader));
        });
}

}  // namespace platform
