/*
 * Keeps an effect material's texture offset and main colour in step with this component's fields.
 * The offset methods write to the material at once through Apply, while values assigned straight
 * to m_offset or m_mainColor are noticed by Update, which compares them with the last pushed ones.
 * Material access goes through material(), which finds the renderer on first need, and named
 * properties that the material lacks are skipped.
 */
#include "anim/vfx_uv_effect_modify.h"

#include "platform/core/scene_object.h"
#include "platform/graphics/material.h"
#include "platform/math/vector4.h"
#include "platform/reflect/type_builder.h"
#include "platform/render/renderer.h"

using namespace platform;

// The cached material and its owner are not copied, since they belong to the renderer on this
// object.
VFXUVEffectModify& VFXUVEffectModify::operator=(const VFXUVEffectModify& o) {
    Behaviour::operator=(o);
    m_offset = o.m_offset;
    m_lastOffset = o.m_lastOffset;
    m_mainColor = o.m_mainColor;
    m_lastMainColor = o.m_lastMainColor;
    return *this;
}

Material* VFXUVEffectModify::material() {
    // m_material is a raw pointer that is trusted only while its renderer lives, so it is dropped
    // and looked up again once m_owner has gone.
    if (!m_owner) m_material = nullptr;
    if (!m_material) {
        if (auto* r = sceneObject().GetComponent<Renderer>()) {
            m_material = r->material();
            m_owner = r;
        }
    }
    return m_material;
}

void VFXUVEffectModify::Apply(const Vector2& offset) {
    // Setting both values together leaves no difference for Update to push a second time.
    m_offset = m_lastOffset = offset;
    Material* m = material();
    if (!m) return;
    // Tiling and offset share one vector, so the tiling is read back and kept; without the
    // property a tiling of 1, 1 is assumed.
    Vector4 st = m->HasProperty("_MainTex_ST") ? m->GetVector("_MainTex_ST") : Vector4(1, 1, 0, 0);
    m->SetVector("_MainTex_ST", Vector4(st.x, st.y, offset.x, offset.y));
}

void VFXUVEffectModify::SetOffset(const Vector2& v) {
    Apply(v);
}
// The other axis comes from the last applied offset: from (0.2, 0.5), an x of 0.3 gives (0.3,
// 0.5).
void VFXUVEffectModify::SetOffsetX(float x) {
    Apply({x, m_lastOffset.y});
}
void VFXUVEffectModify::SetOffsetY(float y) {
    Apply({m_lastOffset.x, y});
}
// Builds on m_offset, so a value assigned to the field and not yet pushed is part of the sum.
void VFXUVEffectModify::TranslateOffset(const Vector2& d) {
    Apply({m_offset.x + d.x, m_offset.y + d.y});
}

void VFXUVEffectModify::SetMainColor(const Color& c) {
    m_lastMainColor = c;
    Material* m = material();
    if (m && m->HasProperty("_MainColor")) m->SetColor("_MainColor", c);
}

// A missing material or property reads as 0, which cannot be told from a stored 0.
float VFXUVEffectModify::GetFloat(const std::string& name) {
    Material* m = material();
    return m && m->HasProperty(name) ? m->GetFloat(name) : 0.0f;
}

void VFXUVEffectModify::SetFloat(const std::string& name, float value) {
    Material* m = material();
    if (m && m->HasProperty(name)) m->SetFloat(name, value);
}

void VFXUVEffectModify::Update() {
    Vector2 d{m_offset.x - m_lastOffset.x, m_offset.y - m_lastOffset.y};
    // Compares squared lengths to avoid a square root: 1e-10 is a distance of 1e-5, so a shift of
    // 0.001 (1e-6 squared) is pushed and rounding noise is not.
    if (d.x * d.x + d.y * d.y >= 1e-10f) Apply(m_offset);
    float dr = m_mainColor.r - m_lastMainColor.r, dg = m_mainColor.g - m_lastMainColor.g,
          db = m_mainColor.b - m_lastMainColor.b, da = m_mainColor.a - m_lastMainColor.a;
    if (dr * dr + dg * dg + db * db + da * da >= 1e-10f) SetMainColor(m_mainColor);
}

void RegisterVfxUvEffectModifyTypes() {
    Register<VFXUVEffectModify>("VFXUVEffectModify")
        .Base<Behaviour>()
        .Doc("Texture offset and main colour of an effect material, written only when they change.")
        .Field("m_offset", &VFXUVEffectModify::m_offset)
        .Field("m_mainColor", &VFXUVEffectModify::m_mainColor)
        .Property("Offset", &VFXUVEffectModify::Offset, &VFXUVEffectModify::SetOffset)
        .Property("MainColor", &VFXUVEffectModify::MainColor, &VFXUVEffectModify::SetMainColor)
        .Method("SetOffset", &VFXUVEffectModify::SetOffset, {"v"})
        .Method("SetOffsetX", &VFXUVEffectModify::SetOffsetX, {"x"})
        .Method("SetOffsetY", &VFXUVEffectModify::SetOffsetY, {"y"})
        .Method("TranslateOffset", &VFXUVEffectModify::TranslateOffset, {"delta"})
        .Method("GetFloat", &VFXUVEffectModify::GetFloat, {"name"})
        .Method("SetFloat", &VFXUVEffectModify::SetFloat, {"name", "value"});
}
