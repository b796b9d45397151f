#pragma once
// Turns a transform about its local z axis at a constant speed in real time, so it keeps turning while the
// game is paused.
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

class Rotation : public platform::Behaviour {
public:
    Rotation() = default;
    Rotation& operator=(const Rotation& o);
    platform::Ref<platform::Transform> target;
    float speed = 15.0f;  // degrees per second
    void Start() override;
    void Update() override;
};
