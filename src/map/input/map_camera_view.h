#pragma once
// Keeps only the skeletal animations under this object that the map camera can see active, so off-screen
// units cost neither posing nor drawing.
#include <array>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/math/vector3.h"

namespace platform {
class Camera;
class SkeletonRenderer;
}  // namespace platform

class MapCameraView : public platform::Behaviour {
public:
    // When not set, the scene's main camera.
    platform::Ref<platform::Camera> m_Camera;

    MapCameraView& operator=(const MapCameraView& o);

    void OnEnable() override;
    // After the frame's updates, so the camera has moved (followed, dragged) before the view is judged.
    void LateUpdate() override;

    // The view's corners at `dst` world units in front of the camera: top-left, top-right, bottom-left,
    // bottom-right. All at the camera's position without a camera.
    std::array<platform::Vector3, 4> GetCorners(float dst) const;

    // The skeletal-animation components collected when last enabled.
    std::vector<platform::SkeletonRenderer*> renderers() const;
    platform::Camera* camera() const;

private:
    std::vector<platform::Ref<platform::SkeletonRenderer>> m_Renderers;
};
