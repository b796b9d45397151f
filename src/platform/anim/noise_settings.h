#pragma once
// A noise profile for the camera rig: per axis of position and rotation, a few waves (frequency in hertz,
// amplitude in units or degrees, phase offset), summed. Deterministic, so a run under the virtual clock
// shakes the same way every time.
#include <array>
#include <vector>

#include "platform/core/object.h"
#include "platform/math/vector3.h"

namespace platform {

class NoiseSettings : public Object {
public:
    struct Wave {
        float frequency = 1.0f;
        float amplitude = 0.0f;
        float phase = 0.0f;
    };
    // x, y, z.
    std::array<std::vector<Wave>, 3> position;
    std::array<std::vector<Wave>, 3> orientation;

    // Offsets at time t with the gains applied (frequency gain scales time, amplitude gain the size).
    Vector3 PositionAt(float t, float amplitudeGain, float frequencyGain) const;
    Vector3 OrientationAt(float t, float amplitudeGain, float frequencyGain) const;
};

}  // namespace platform
