/*
 * Looks up a renderer's property overrides by name; a missing name gives a default, so callers
 * cannot tell it from a stored value equal to that default.
 */
#include "platform/render/material_property_block.h"

#include "platform/reflect/type_builder.h"

namespace platform {

float MaterialPropertyBlock::GetFloat(std::string_view name) const {
    auto it = m_Floats.find(name);
    return it == m_Floats.end() ? 0.0f : it->second;
}

Vector4 MaterialPropertyBlock::GetVector(std::string_view name) const {
    auto it = m_Vectors.find(name);
    return it == m_Vectors.end() ? Vector4() : it->second;
}

// Colours share m_Vectors with vectors, so SetColor and SetVector under one name replace each
// other.
Color MaterialPropertyBlock::GetColor(std::string_view name) const {
    auto it = m_Vectors.find(name);
    return it == m_Vectors.end() ? Color(0, 0, 0, 0) : Color(it->second);
}

Object* MaterialPropertyBlock::GetTexture(std::string_view name) const {
    auto it = m_Textures.find(name);
    return it == m_Textures.end() ? nullptr : it->second.Get();
}

void MaterialPropertyBlock::Clear() {
    m_Floats.clear();
    m_Vectors.clear();
    m_Textures.clear();
}

}  // namespace platform
