#pragma once
// The camera rig: a virtual camera places the real camera (`camera`, a transform) at its own pose each late
// update, after its noise stage, when it has one, added a shake.
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

namespace platform {

class NoiseSettings;

// The multi-channel noise stage: a profile with amplitude and frequency gains.
class MultiChannelNoise : public Behaviour {
public:
    MultiChannelNoise() = default;
    MultiChannelNoise& operator=(const MultiChannelNoise& o);
    Ref<NoiseSettings> m_NoiseProfile;
    float m_AmplitudeGain = 1.0f;
    float m_FrequencyGain = 1.0f;
};

class VirtualCamera : public Behaviour {
public:
    VirtualCamera() = default;
    VirtualCamera& operator=(const VirtualCamera& o);

    Ref<Transform> camera;

    // The noise stage on this object, or null.
    MultiChannelNoise* GetNoiseStage() const;
    void LateUpdate() override;

private:
    float m_Time = 0.0f;
};

}  // namespace platform
