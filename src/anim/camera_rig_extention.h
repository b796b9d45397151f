#pragma once
// Sets a virtual camera's noise profile with its gains, when the camera has a multi-channel noise stage.
namespace platform {
class NoiseSettings;
class VirtualCamera;
}  // namespace platform

class CameraRigExtention {
public:
    static void SetNoiseProfile(platform::VirtualCamera* camera, platform::NoiseSettings* profile,
                                float amplitudeGain = 1.5f, float frequencyGain = 0.5f);
};
