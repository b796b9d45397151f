#pragma once
// A camera: draws the world renderers its culling mask selects into the screen (or its target texture), in
// depth order with the other cameras, and converts between world, viewport and screen points.
//
// Screen points are pixels from the lower-left corner of the target (z: world units in front of the
// camera); viewport points are 0..1 over the camera's viewport rect.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/math/color.h"
#include "platform/math/matrix4x4.h"
#include "platform/math/ray.h"
#include "platform/math/rect.h"
#include "platform/math/vector3.h"
#include "platform/ui/event_camera.h"

namespace platform {

class RenderTexture;

enum class CameraClearFlags : std::int32_t { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

class Camera : public Behaviour, public EventCamera {
public:
    Camera() = default;
    ~Camera() override;
    Camera& operator=(const Camera& o);

    bool orthographic() const { return m_Orthographic; }
    void SetOrthographic(bool value) { m_Orthographic = value; }
    // Half the view's height in world units (orthographic).
    float orthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float size) { m_OrthographicSize = size; }
    // Vertical field of view in degrees (perspective).
    float fieldOfView() const { return m_FieldOfView; }
    void SetFieldOfView(float degrees) { m_FieldOfView = degrees; }
    float nearClipPlane() const { return m_Near; }
    void SetNearClipPlane(float v) { m_Near = v; }
    float farClipPlane() const { return m_Far; }
    void SetFarClipPlane(float v) { m_Far = v; }
    // Cameras draw from the lowest depth to the highest.
    float depth() const override { return m_Depth; }
    void SetDepth(float depth) { m_Depth = depth; }
    // Bit per object layer (0..31); -1 draws every layer.
    int cullingMask() const { return m_CullingMask; }
    void SetCullingMask(int mask) { m_CullingMask = mask; }
    CameraClearFlags clearFlags() const { return m_ClearFlags; }
    void SetClearFlags(CameraClearFlags flags) { m_ClearFlags = flags; }
    Color backgroundColor() const { return m_Background; }
    void SetBackgroundColor(const Color& c) { m_Background = c; }
    // Normalised viewport on the target: (0, 0, 1, 1) is all of it.
    Rect rect() const { return m_Rect; }
    void SetRect(const Rect& r) { m_Rect = r; }
    // Draws into this texture instead of the screen when set.
    RenderTexture* targetTexture() const;
    void SetTargetTexture(RenderTexture* texture);

    // Pixels of the target (screen or texture) and of the viewport on it.
    int targetWidth() const;
    int targetHeight() const;
    Rect pixelRect() const;
    int pixelWidth() const { return static_cast<int>(pixelRect().width); }
    int pixelHeight() const { return static_cast<int>(pixelRect().height); }
    float aspect() const;

    Matrix4x4 worldToCameraMatrix() const;
    Matrix4x4 cameraToWorldMatrix() const { return worldToCameraMatrix().inverse(); }
    Matrix4x4 projectionMatrix() const;

    Vector3 WorldToViewportPoint(const Vector3& world) const;
    Vector3 ViewportToWorldPoint(const Vector3& viewport) const;
    Vector3 WorldToScreenPoint(const Vector3& world) const override;
    Vector3 ScreenToWorldPoint(const Vector3& screen) const;
    Vector3 ScreenToViewportPoint(const Vector3& screen) const;
    Vector3 ViewportToScreenPoint(const Vector3& viewport) const;
    Ray ScreenPointToRay(const Vector3& screen) const override;
    Ray ViewportPointToRay(const Vector3& viewport) const;

    // Whether the culling mask selects `layer`.
    bool Sees(int layer) const override;

    // The enabled camera tagged "MainCamera" (the first enabled one), or null.
    static Camera* main();
    // Enabled cameras on active objects, in depth order (ties: enable order).
    static std::vector<Camera*> allCameras();
    static int allCamerasCount() { return static_cast<int>(allCameras().size()); }
    // The camera being drawn, during its draw.
    static Camera* current();

    // After any camera drew (its image is complete, effects applied).
    using PostRender = std::function<void(Camera&)>;
    static std::uint64_t AddPostRender(PostRender callback);
    static void RemovePostRender(std::uint64_t id);
    // Effects on this camera's image, in the order added: read `source`, write `destination` (both render
    // textures the renderer owns for the frame).
    using RenderImage = std::function<void(RenderTexture& source, RenderTexture& destination)>;
    std::uint64_t AddRenderImage(RenderImage effect);
    void RemoveRenderImage(std::uint64_t id);
    bool hasRenderImage() const { return !m_RenderImages.empty(); }
    const std::vector<std::pair<std::uint64_t, RenderImage>>& renderImages() const { return m_RenderImages; }

    // Used by the renderer.
    static void SetCurrent(Camera* camera);
    static void NotifyPostRender(Camera& camera);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    bool m_Orthographic = false;
    float m_OrthographicSize = 5.0f;
    float m_FieldOfView = 60.0f;
    float m_Near = 0.3f;
    float m_Far = 1000.0f;
    float m_Depth = 0.0f;
    int m_CullingMask = -1;
    CameraClearFlags m_ClearFlags = CameraClearFlags::SolidColor;
    Color m_Background{0.192f, 0.302f, 0.475f, 0.0f};
    Rect m_Rect{0.0f, 0.0f, 1.0f, 1.0f};
    Ref<RenderTexture> m_Target;
    std::vector<std::pair<std::uint64_t, RenderImage>> m_RenderImages;
};

}  // namespace platform
