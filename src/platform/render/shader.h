#pragma once
// A GLSL ES 3.0 shader asset: one text with its property defaults, the keywords it is compiled with and one
// or more passes, each with a vertex and a fragment stage:
//
//   #name MRV/Sprites-ColorGrading      (optional: the name materials use; else the asset's name)
//   #property _Color color 1 1 1 1      (float <v> | color <r g b a> | vector <x y z w> | texture)
//   #keywords GREY BLUR                 (defined in both stages while a material enables them)
//   ... code shared by every stage ...
//   #pass                               (optional when there is one pass)
//   #vertex
//   ... vertex stage: reads a_Position (vec3), a_TexCoord (vec2), a_Color (vec4); u_Matrix is view-projection
//   #fragment
//   ... fragment stage: writes o_Color
//
// Every stage gets "#version 300 es", default precisions and the built-in uniforms (u_Matrix, _Time,
// _ScreenParams, _MainTex and _MainTex_TexelSize). Compilation happens in the renderer, on first use.
//
// Shader files of the content (".shader") are loaded as assets; the library takes a loaded one in front of
// a built-in shader of the same name for as long as the asset lives.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/status.h"
#include "platform/math/vector4.h"

namespace platform {

class Material;

class Shader : public Object {
public:
    enum class PropertyType { Float, Color, Vector, Texture };
    struct Property {
        std::string name;
        PropertyType type = PropertyType::Float;
        Vector4 value;  // float in x
    };
    struct Pass {
        std::string vertex;
        std::string fragment;
    };

    ~Shader() override;

    // An error (naming the shader and the line) when the text has no vertex or fragment stage or a
    // directive does not parse.
    static Result<std::unique_ptr<Shader>> Parse(std::string_view source, std::string name);

    const std::vector<Property>& properties() const { return m_Properties; }
    const Property* FindProperty(std::string_view name) const;
    const std::vector<std::string>& keywords() const { return m_Keywords; }
    int passCount() const { return static_cast<int>(m_Passes.size()); }
    const Pass& pass(int index) const { return m_Passes.at(index); }
    const std::string& common() const { return m_Common; }
    // Unique per parsed shader for the whole run, so compiled programs are never mistaken for another's.
    std::uint64_t serial() const { return m_Serial; }
    // Loaded from the content (in front of a built-in of the same name while it lives).
    bool fromContent() const { return m_FromContent; }

    // A material for this shader with its property defaults, named "<shader>" unless a name is given.
    std::unique_ptr<Material> CreateMaterial(std::string name = {}) const;

    // The shader of a material: the library's shader of that name, or null.
    static Shader* Find(const std::string& name);

private:
    friend class ShaderLibrary;
    bool m_FromContent = false;  // in the library's content layer until destroyed
    std::vector<Property> m_Properties;
    std::vector<std::string> m_Keywords;
    std::string m_Common;
    std::vector<Pass> m_Passes;
    std::uint64_t m_Serial = 0;
};

}  // namespace platform
