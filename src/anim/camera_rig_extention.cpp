/*
 * Writes a noise profile and its two gains straight into the noise stage of a virtual camera.
 */
#include "anim/camera_rig_extention.h"

#include "platform/anim/noise_settings.h"
#include "platform/anim/virtual_camera.h"
#include "platform/reflect/type_builder.h"

void CameraRigExtention::SetNoiseProfile(platform::VirtualCamera* camera, platform::NoiseSettings* profile,
                                         float amplitudeGain, float frequencyGain) {
    // A null camera and a camera without a noise stage end the same way, in a silent return.
    platform::MultiChannelNoise* noise = camera ? camera->GetNoiseStage() : nullptr;
    if (!noise) return;
    // A null profile is not filtered out; it replaces the present one.
    noise->m_NoiseProfile = profile;
    noise->m_AmplitudeGain = amplitudeGain;
    noise->m_FrequencyGain = frequencyGain;
}

void RegisterCameraRigExtentionTypes() {
    // The defaults 1.5 and 0.5 repeat those in the header, since default arguments are not part of
    // a function pointer's type; change both together.
    platform::Register<CameraRigExtention>("CameraRigExtention")
        .Doc("Camera-rig extension operations.")
        .StaticMethod("SetNoiseProfile", &CameraRigExtention::SetNoiseProfile,
                      {"camera", "profile", {"amplitudeGain", 1.5f}, {"frequencyGain", 0.5f}});
}
