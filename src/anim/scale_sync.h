#pragma once
// Copies another transform's local scale every frame; with a life time it removes itself (not its object)
// once that much game time has passed.
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

class ScaleSync : public platform::Behaviour {
public:
    ScaleSync() = default;
    ScaleSync& operator=(const ScaleSync& o);
    bool isAutoDes = false;
    float desTime = 0.0f;
    platform::Ref<platform::Transform> target;
    void InitSync(platform::Transform* syncTarget, float autoDesTime = 0.0f);
    void Update() override;
};
