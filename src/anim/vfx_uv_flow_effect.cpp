/*
 * Moves one axis of an effect's UV offset each frame and sets the effect's power. Both go through
 * the VFXUVEffectModify on the same object, which holds the running offset and writes the
 * material; without that component nothing is drawn differently. SetPower applies at once, while a
 * direct change of Power is noticed by OnUpdate when it differs from m_CurrentPower.
 */
#include "anim/vfx_uv_flow_effect.h"

#include <algorithm>

#include "anim/vfx_uv_effect_modify.h"
#include "platform/core/scene_object.h"
#include "platform/core/time.h"
#include "platform/reflect/type_builder.h"

using namespace platform;

VFXUVFlowEffect& VFXUVFlowEffect::operator=(const VFXUVFlowEffect& o) {
    Behaviour::operator=(o);
    m_FlowVertical = o.m_FlowVertical;
    m_FlowSpeed = o.m_FlowSpeed;
    m_FlowRange = o.m_FlowRange;
    m_UVZeroPower = o.m_UVZeroPower;
    m_UVFullPower = o.m_UVFullPower;
    Power = o.Power;
    return *this;
}

void VFXUVFlowEffect::SetPower(float p) {
    p = std::clamp(p, 0.0f, 1.0f);
    Power = m_CurrentPower = p;
    if (!m_modifyer) m_modifyer = sceneObject().GetComponent<VFXUVEffectModify>();
    // Linear blend between the two ends: with zero power 2, full power 10 and p 0.25 the result is
    // 2 - (2 - 10) * 0.25 = 4.
    if (VFXUVEffectModify* m = m_modifyer.Get())
        m->SetFloat("_UVEffectPower", m_UVZeroPower - (m_UVZeroPower - m_UVFullPower) * p);
}

void VFXUVFlowEffect::OnUpdate() {
    if (m_FlowSpeed <= 0.0f) return;
    if (!m_modifyer) m_modifyer = sceneObject().GetComponent<VFXUVEffectModify>();
    if (VFXUVEffectModify* m = m_modifyer.Get()) {
        float step = Time::deltaTime() * m_FlowSpeed;
        // Continues from the offset last applied, so the axis that does not flow keeps its value.
        Vector2 offset = m->m_lastOffset;
        float& c = m_FlowVertical ? offset.y : offset.x;
        float start = m_FlowRange.x, end = m_FlowRange.y;
        // The order of the range gives the direction: 0 to 1 counts up, 1 to 0 counts down.
        // Passing the end jumps to the exact start and drops the overshoot, so 0.95 plus a step of
        // 0.1 becomes 0, not 0.05.
        if (start < end) {
            c += step;
            if (c >= end) c = start;
        } else {
            c -= step;
            if (c <= end) c = start;
        }
        m->SetOffset(offset);
    }
    // m_CurrentPower starts at -1, outside the clamped range, so the first comparison applies the
    // power. SetPower writes the clamped value back to both fields, so an out-of-range Power is
    // not reapplied each frame.
    if (Power != m_CurrentPower) SetPower(Power);
}

void RegisterVfxUvFlowEffectTypes() {
    Register<VFXUVFlowEffect>("VFXUVFlowEffect")
        .Base<Behaviour>()
        .Doc("A flowing UV offset with a power setting.")
        .Field("m_FlowVertical", &VFXUVFlowEffect::m_FlowVertical)
        .Field("m_FlowSpeed", &VFXUVFlowEffect::m_FlowSpeed)
        .Field("m_FlowRange", &VFXUVFlowEffect::m_FlowRange)
        .Field("m_UVZeroPower", &VFXUVFlowEffect::m_UVZeroPower)
        .Field("m_UVFullPower", &VFXUVFlowEffect::m_UVFullPower)
        .Field("Power", &VFXUVFlowEffect::Power)
        .Method("SetPower", &VFXUVFlowEffect::SetPower, {"p"})
        .Method("GetPower", &VFXUVFlowEffect::GetPower)
        .Method("OnUpdate", &VFXUVFlowEffect::OnUpdate);
}
