/*
 * Turns per-axis sums of sine waves into a camera shake. On each late update a virtual camera
 * takes its own pose, looks up the noise stage on the same scene object, evaluates the stage's
 * profile at a private clock with the two gains, and writes the result to the camera transform.
 * The registration function makes the types and their fields known to reflection by name.
 */
#include "platform/anim/virtual_camera.h"

#include <cmath>
#include <numbers>

#include "platform/anim/noise_settings.h"
#include "platform/core/scene_object.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/reflect/type_builder.h"

namespace platform {

namespace {
// The amp gain scales a wave's height and freq its speed; the phase is in radians and neither gain
// touches it. With amplitude 0.5, amp 2, frequency 1, freq 1, phase 0 and t 0.25 a wave adds 0.5 *
// 2 * sin(pi / 2) = 1. An empty list gives 0.
float Sum(const std::vector<NoiseSettings::Wave>& waves, float t, float amp, float freq) {
    float v = 0.0f;
    for (const auto& w : waves)
        v +=
            w.amplitude * amp * std::sin(2.0f * std::numbers::pi_v<float> * w.frequency * freq * t + w.phase);
    return v;
}
}  // namespace

Vector3 NoiseSettings::PositionAt(float t, float a, float f) const {
    return {Sum(position[0], t, a, f), Sum(position[1], t, a, f), Sum(position[2], t, a, f)};
}
Vector3 NoiseSettings::OrientationAt(float t, float a, float f) const {
    return {Sum(orientation[0], t, a, f), Sum(orientation[1], t, a, f), Sum(orientation[2], t, a, f)};
}

MultiChannelNoise& MultiChannelNoise::operator=(const MultiChannelNoise& o) {
    Behaviour::operator=(o);
    m_NoiseProfile = o.m_NoiseProfile;
    m_AmplitudeGain = o.m_AmplitudeGain;
    m_FrequencyGain = o.m_FrequencyGain;
    return *this;
}

// The shake clock m_Time is not copied, so the assigned camera keeps its own place in the noise.
VirtualCamera& VirtualCamera::operator=(const VirtualCamera& o) {
    Behaviour::operator=(o);
    camera = o.camera;
    return *this;
}

MultiChannelNoise* VirtualCamera::GetNoiseStage() const {
    return sceneObject().GetComponent<MultiChannelNoise>();
}

void VirtualCamera::LateUpdate() {
    // Counted before the camera check, so the noise moves on even while no camera is set.
    m_Time += Time::deltaTime();
    Transform* cam = camera.Get();
    if (!cam) return;
    Vector3 pos = transform().position();
    Quaternion rot = transform().rotation();
    MultiChannelNoise* noise = GetNoiseStage();
    NoiseSettings* profile = noise && noise->enabled() ? noise->m_NoiseProfile.Get() : nullptr;
    if (profile) {
        // The offset is turned by the unshaken rotation and so runs along the rig's own axes; rot
        // may change only after this line.
        pos = pos + rot * profile->PositionAt(m_Time, noise->m_AmplitudeGain, noise->m_FrequencyGain);
        rot = rot * Quaternion::Euler(
                        profile->OrientationAt(m_Time, noise->m_AmplitudeGain, noise->m_FrequencyGain));
    }
    cam->SetPositionAndRotation(pos, rot);
}

void RegisterVirtualCameraTypes() {
    Register<NoiseSettings>("NoiseSettings").Base<Object>().Doc("A camera-shake profile: waves per axis.");
    Register<MultiChannelNoise>("MultiChannelNoise")
        .Base<Behaviour>()
        .Doc("The noise stage of a virtual camera: profile, amplitude and frequency gains.")
        .Field("m_NoiseProfile", &MultiChannelNoise::m_NoiseProfile)
        .Field("m_AmplitudeGain", &MultiChannelNoise::m_AmplitudeGain)
        .Field("m_FrequencyGain", &MultiChannelNoise::m_FrequencyGain);
    Register<VirtualCamera>("VirtualCamera")
        .Base<Behaviour>()
        .Doc("Places its camera at its pose, shaken by its noise stage.")
        .Field("camera", &VirtualCamera::camera)
        .Method("GetNoiseStage", &VirtualCamera::GetNoiseStage);
}

}  // namespace platform
