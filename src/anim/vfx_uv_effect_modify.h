#pragma once
// Drives an effect material's main-texture offset and "_MainColor", pushing values to the material only
// when they change. The offset is the z, w of "_MainTex_ST" (x, y keep the tiling).
#include <string>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/math/color.h"
#include "platform/math/vector2.h"

namespace platform {
class Material;
}

class VFXUVEffectModify : public platform::Behaviour {
public:
    VFXUVEffectModify() = default;
    VFXUVEffectModify& operator=(const VFXUVEffectModify& o);

    platform::Vector2 m_offset;
    platform::Vector2 m_lastOffset;
    platform::Color m_mainColor = platform::Color::white();
    platform::Color m_lastMainColor = platform::Color::white();

    platform::Vector2 Offset() const { return m_offset; }
    void SetOffset(const platform::Vector2& v);
    void SetOffsetX(float x);
    void SetOffsetY(float y);
    void TranslateOffset(const platform::Vector2& delta);
    platform::Color MainColor() const { return m_lastMainColor; }
    void SetMainColor(const platform::Color& c);
    float GetFloat(const std::string& name);
    void SetFloat(const std::string& name, float value);

    // The material written (the renderer's own instance), found on first need.
    platform::Material* material();
    void Update() override;

private:
    void Apply(const platform::Vector2& offset);
    platform::Material* m_material = nullptr;
    platform::Ref<platform::Component> m_owner;  // the renderer whose instance m_material is
};
