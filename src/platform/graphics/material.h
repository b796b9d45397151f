#pragma once
// A shader name and its properties, read from JSON:
//   { "shader": "UI/Grey", "properties": { "_Color": [1, 0.5, 0.5, 1], "_Amount": 0.8, "_MainTex": "a.png" }
//   }
// Numbers are floats, arrays of up to four numbers are vectors (colours), strings name textures.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/core/status.h"
#include "platform/math/color.h"
#include "platform/math/vector4.h"

namespace platform {

class Material : public Object {
public:
    using Value = std::variant<float, Vector4, std::string>;

    explicit Material(std::string shaderName);
    Material(const Material& other);
    static Result<std::unique_ptr<Material>> Parse(std::string_view json, std::string name);

    const std::string& shaderName() const { return m_Shader; }
    void SetShaderName(std::string shader) { m_Shader = std::move(shader); }
    bool HasProperty(std::string_view name) const {
        return m_Properties.find(name) != m_Properties.end() || m_Textures.find(name) != m_Textures.end();
    }
    float GetFloat(std::string_view name) const;
    Vector4 GetVector(std::string_view name) const;
    Color GetColor(std::string_view name) const;
    std::string GetTextureName(std::string_view name) const;
    void SetFloat(const std::string& name, float value) { m_Properties[name] = value; }
    void SetVector(const std::string& name, const Vector4& value) { m_Properties[name] = value; }
    void SetColor(const std::string& name, const Color& c) {
        m_Properties[name] = Vector4(c.r, c.g, c.b, c.a);
    }
    const std::map<std::string, Value, std::less<>>& properties() const { return m_Properties; }

    // A texture object (a Texture2D or a RenderTexture) bound to a sampler; it wins over a texture named by
    // the asset file. Null clears the binding.
    void SetTexture(const std::string& name, Object* texture);
    Object* GetTexture(std::string_view name) const;
    const std::map<std::string, Ref<Object>, std::less<>>& textures() const { return m_Textures; }

    // Keywords select the shader's variant: each enabled one is defined in both stages.
    void EnableKeyword(const std::string& keyword) { m_Keywords.insert(keyword); }
    void DisableKeyword(const std::string& keyword) { m_Keywords.erase(keyword); }
    bool IsKeywordEnabled(std::string_view keyword) const {
        return m_Keywords.find(keyword) != m_Keywords.end();
    }
    const std::set<std::string, std::less<>>& keywords() const { return m_Keywords; }

private:
    std::string m_Shader;
    std::map<std::string, Value, std::less<>> m_Properties;
    std::map<std::string, Ref<Object>, std::less<>> m_Textures;
    std::set<std::string, std::less<>> m_Keywords;
};

}  // namespace platform
