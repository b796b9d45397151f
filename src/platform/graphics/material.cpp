/*
 * Builds materials from JSON and reads their properties back in the form the caller asks for.
 * Parse() stores each property as a float, a vector or a string, and the getters convert between
 * the kinds where they can and otherwise fall back to a default. Bound texture objects live in a
 * map of their own, separate from the texture names that came from the JSON.
 */
#include "platform/graphics/material.h"

#include "platform/reflect/type_builder.h"

#include <nlohmann/json.hpp>

namespace platform {

Material::Material(std::string shaderName) : m_Shader(std::move(shaderName)) {}

// The Object base is default-constructed rather than copied, so only the name is carried over from
// it. Properties and keywords become independent copies, while the texture references still point
// at the same texture objects.
Material::Material(const Material& other)
    : Object(),
      m_Shader(other.m_Shader),
      m_Properties(other.m_Properties),
      m_Textures(other.m_Textures),
      m_Keywords(other.m_Keywords) {
    SetName(other.name());
}

Result<std::unique_ptr<Material>> Material::Parse(std::string_view text, std::string name) {
    using Json = nlohmann::json;
    // Captures name by reference, so name must stay intact until the last possible failure.
    auto fail = [&](std::string message) -> Result<std::unique_ptr<Material>> {
        return Status::Error("material " + name + ": " + std::move(message));
    };
    // The final false turns parse exceptions off; bad text yields a discarded value, which the
    // next check turns into an error status.
    Json root = Json::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded() || !root.is_object()) return fail("not a JSON object");
    auto shader = root.find("shader");
    if (shader == root.end() || !shader->is_string()) return fail("shader: missing");
    auto mat = std::make_unique<Material>(shader->get<std::string>());
    // The section is optional: without it the material has a shader and no properties.
    if (auto props = root.find("properties"); props != root.end()) {
        if (!props->is_object()) return fail("properties: expected an object");
        for (auto it = props->begin(); it != props->end(); ++it) {
            const Json& v = it.value();
            if (v.is_number()) {
                mat->m_Properties[it.key()] = v.get<float>();
            } else if (v.is_string()) {
                // A string is kept as a texture name only. GetTextureName() returns it, while
                // GetTexture() stays null until an object is bound.
                mat->m_Properties[it.key()] = v.get<std::string>();
            } else if (v.is_array() && !v.empty() && v.size() <= 4) {
                // Missing components stay zero: [1, 0.5] is stored as (1, 0.5, 0, 0). An empty
                // array or one of five numbers is refused by the branch condition.
                float c[4] = {0, 0, 0, 0};
                for (std::size_t i = 0; i < v.size(); ++i) {
                    if (!v[i].is_number()) return fail("properties." + it.key() + ": expected numbers");
                    c[i] = v[i].get<float>();
                }
                mat->m_Properties[it.key()] = Vector4(c[0], c[1], c[2], c[3]);
            } else {
                return fail("properties." + it.key() + ": expected a number, a string or 1 to 4 numbers");
            }
        }
    }
    // Moved only now, since the failure paths above still read it.
    mat->SetName(std::move(name));
    return mat;
}

float Material::GetFloat(std::string_view name) const {
    auto it = m_Properties.find(name);
    if (it == m_Properties.end()) return 0.0f;
    if (auto f = std::get_if<float>(&it->second)) return *f;
    // A vector read as a float gives its first component: (0.3, 1, 0, 0) reads as 0.3. A string or
    // a missing name gives 0.
    if (auto v = std::get_if<Vector4>(&it->second)) return v->x;
    return 0.0f;
}

Vector4 Material::GetVector(std::string_view name) const {
    auto it = m_Properties.find(name);
    if (it == m_Properties.end()) return {};
    if (auto v = std::get_if<Vector4>(&it->second)) return *v;
    // The reverse of GetFloat(): 0.8 widens to (0.8, 0, 0, 0).
    if (auto f = std::get_if<float>(&it->second)) return {*f, 0, 0, 0};
    return {};
}

Color Material::GetColor(std::string_view name) const {
    // A missing colour is opaque white, unlike the zero that GetVector() gives for a missing name.
    if (!HasProperty(name)) return Color(1, 1, 1, 1);
    return Color(GetVector(name));
}

std::string Material::GetTextureName(std::string_view name) const {
    auto it = m_Properties.find(name);
    if (it == m_Properties.end()) return {};
    if (auto s = std::get_if<std::string>(&it->second)) return *s;
    return {};
}

void Material::SetTexture(const std::string& name, Object* texture) {
    // Null erases the entry instead of storing an empty reference, so HasProperty() stops counting
    // the binding.
    if (texture)
        m_Textures[name] = Ref<Object>(texture);
    else
        m_Textures.erase(name);
}

Object* Material::GetTexture(std::string_view name) const {
    auto it = m_Textures.find(name);
    return it == m_Textures.end() ? nullptr : it->second.Get();
}

void RegisterMaterialTypes() {
    // The lambdas take std::string names and pass them on to methods that take string views.
    Register<Material>("Material")
        .Base<Object>()
        .Doc("A shader name and its properties.")
        .Property("shaderName", &Material::shaderName)
        .Method("HasProperty", [](const Material& m, const std::string& n) { return m.HasProperty(n); },
                {"name"})
        .Method("GetFloat", [](const Material& m, const std::string& n) { return m.GetFloat(n); }, {"name"})
        .Method("GetVector", [](const Material& m, const std::string& n) { return m.GetVector(n); }, {"name"})
        .Method("GetColor", [](const Material& m, const std::string& n) { return m.GetColor(n); }, {"name"})
        .Method("SetFloat", &Material::SetFloat, {"name", "value"})
        .Method("SetVector", &Material::SetVector, {"name", "value"})
        .Method("SetColor", &Material::SetColor, {"name", "value"})
        .Method("SetTexture", &Material::SetTexture, {"name", "texture"})
        .Method("GetTexture", [](const Material& m, const std::string& n) { return m.GetTexture(n); },
                {"name"})
        .Method("EnableKeyword", &Material::EnableKeyword, {"keyword"})
        .Method("DisableKeyword", &Material::DisableKeyword, {"keyword"})
        .Method("IsKeywordEnabled",
                [](const Material& m, const std::string& k) { return m.IsKeywordEnabled(k); }, {"keyword"});
}

}  // namespace platform
