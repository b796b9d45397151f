/*
 * Holds the tuning values set from scripts and the state carried between frames: the mode, the
 * current gesture, the last touch readings and two derived rectangles. The tuning values are plain
 * fields, so writing one recomputes nothing; after changing the map's corner or size, call
 * ResetViewArea for the limits to follow.
 */
#pragma once
// Pans and zooms an orthographic camera over a rectangular battle map with one-finger drag and two-finger
// pinch, keeps the camera inside the map, and follows a target when free input is off.
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/math/rect.h"
#include "platform/math/vector2.h"
#include "platform/math/vector3.h"

namespace platform {
class Camera;
class Transform;
}  // namespace platform

class BattleMapInputController : public platform::Behaviour {
public:
    platform::Ref<platform::Transform> target;
    // Change of orthographic size per pixel of finger distance.
    float pinchRatio = 100.0f;
    float mousePinchRatio = 100.0f;
    float cameraSizeMin = 100.0f;
    float cameraSizeDefault = 120.0f;
    float cameraSizeMax = 400.0f;
    // Extra travel in total, so half of it falls on each side of the map.
    platform::Vector2 cameraOverSize;
    platform::Vector2 startV2;
    platform::Vector2 areaSize;
    platform::Vector2 uiCanvasSize;
    platform::Vector2 uiRectSize;
    platform::Ref<platform::Camera> m_Camera;

    BattleMapInputController& operator=(const BattleMapInputController& o);

    void Start() override;
    void Update() override;

    void SetIsInput(bool flag);
    void DragChange(bool isStart);
    void HandleDraging();
    void PinchChange(bool isStart);
    void HandlePinching();
    void ResetViewArea();
    void ResetCameraArea();
    void SetCameraSize(float size);
    void SetCameraPos(const platform::Vector3& pos);

    bool isInput() const { return m_IsInput; }
    float dragRatio() const { return m_DragRatio; }
    platform::Rect viewArea() const { return m_ViewArea; }
    platform::Rect cameraArea() const { return m_CameraArea; }

private:
    void OnDrag(const platform::Vector2& offset);
    void OnPinch(float offset, bool isMouse = false);
    void InputStep();

    bool m_IsInput = false;
    bool m_IsDragging = false;
    bool m_IsPinching = false;
    platform::Vector2 lastDragPos;
    float lastPinchLenth = 0.0f;
    // Recomputed by SetCameraSize alone.
    float m_DragRatio = 1.0f;
    // Restored on entering free input; 200 applies until SetIsInput(false) first saves a size.
    float oldcameraSize = 200.0f;
    platform::Rect m_ViewArea;
    // Where the camera's centre may go, not what it sees.
    platform::Rect m_CameraArea;
};
