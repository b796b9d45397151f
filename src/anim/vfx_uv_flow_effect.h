#pragma once
// Flows an effect's UV offset between two values at a speed, wrapping, and blends "_UVEffectPower" from its
// zero-power to its full-power value by a power of 0..1.
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/math/vector2.h"

class VFXUVEffectModify;

class VFXUVFlowEffect : public platform::Behaviour {
public:
    VFXUVFlowEffect() = default;
    VFXUVFlowEffect& operator=(const VFXUVFlowEffect& o);

    bool m_FlowVertical = false;
    float m_FlowSpeed = 0.0f;
    platform::Vector2 m_FlowRange{0, 1};  // start, end
    float m_UVZeroPower = 0.0f;
    float m_UVFullPower = 1.0f;
    float Power = 1.0f;
    float m_CurrentPower = -1.0f;

    void SetPower(float p);
    float GetPower() const { return Power; }
    void OnUpdate();
    void Update() override { OnUpdate(); }

private:
    platform::Ref<VFXUVEffectModify> m_modifyer;
};
