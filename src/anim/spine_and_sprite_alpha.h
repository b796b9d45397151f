#pragma once
// At start, gives every sprite and world-space skeleton of this object and its descendants one alpha.
#include "platform/core/behaviour.h"

class SpineAndSpriteAlpha : public platform::Behaviour {
public:
    SpineAndSpriteAlpha() = default;
    SpineAndSpriteAlpha& operator=(const SpineAndSpriteAlpha& o);
    float alpha = 1.0f;
    float curAlpha = 1.0f;
    void Start() override;
};
