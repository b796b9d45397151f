#pragma once
// Per-renderer overrides of material properties: the renderer's draw uses them over the shared material's
// values without copying the material (and without breaking its batch with other users of the material
// only when the block is empty).
#include <map>
#include <string>
#include <string_view>

#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/math/color.h"
#include "platform/math/vector4.h"

namespace platform {

class MaterialPropertyBlock {
public:
    void SetFloat(const std::string& name, float value) { m_Floats[name] = value; }
    void SetVector(const std::string& name, const Vector4& value) { m_Vectors[name] = value; }
    void SetColor(const std::string& name, const Color& c) { m_Vectors[name] = Vector4(c.r, c.g, c.b, c.a); }
    void SetTexture(const std::string& name, Object* texture) { m_Textures[name] = Ref<Object>(texture); }
    float GetFloat(std::string_view name) const;
    Vector4 GetVector(std::string_view name) const;
    Color GetColor(std::string_view name) const;
    Object* GetTexture(std::string_view name) const;
    bool isEmpty() const { return m_Floats.empty() && m_Vectors.empty() && m_Textures.empty(); }
    void Clear();

    const std::map<std::string, float, std::less<>>& floats() const { return m_Floats; }
    const std::map<std::string, Vector4, std::less<>>& vectors() const { return m_Vectors; }
    const std::map<std::string, Ref<Object>, std::less<>>& textures() const { return m_Textures; }

private:
    std::map<std::string, float, std::less<>> m_Floats;
    std::map<std::string, Vector4, std::less<>> m_Vectors;
    std::map<std::string, Ref<Object>, std::less<>> m_Textures;
};

}  // namespace platform
