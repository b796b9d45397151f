#pragma once
// Switches a sprite's flow-light effect: "_EnableEffect" in its renderer's property block follows enabled.
#include "platform/core/behaviour.h"

class EffectSpriteFlowLight : public platform::Behaviour {
public:
    void EnableEffect(bool _enable) { SetEnabled(_enable); }
    void OnEnable() override { Write(1); }
    void OnDisable() override { Write(0); }

private:
    void Write(int value);
};
