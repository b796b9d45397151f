/*
 * Drives an orthographic camera in one of two modes chosen by SetIsInput: following the target
 * each frame, or reading touches for drag and pinch. Both modes move it through SetCameraPos,
 * which clamps to m_CameraArea, the range open to the camera's centre. That range depends on the
 * map rectangle and the zoom, so a zoom change runs SetCameraSize, ResetCameraArea and
 * SetCameraPos in turn.
 */
#include "map/input/battle_map_input_controller.h"

#include <algorithm>

#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/input/input.h"
#include "platform/reflect/type_builder.h"
#include "platform/render/camera.h"
#include "platform/render/display.h"
#include "shell/logger.h"

using namespace platform;

// Copies the settings and the camera reference but leaves the receiver's mode, gesture state, drag
// ratio, saved size and computed rectangles as they were; ResetViewArea brings the rectangles in
// line.
BattleMapInputController& BattleMapInputController::operator=(const BattleMapInputController& o) {
    Behaviour::operator=(o);
    target = o.target;
    pinchRatio = o.pinchRatio;
    mousePinchRatio = o.mousePinchRatio;
    cameraSizeMin = o.cameraSizeMin;
    cameraSizeDefault = o.cameraSizeDefault;
    cameraSizeMax = o.cameraSizeMax;
    cameraOverSize = o.cameraOverSize;
    startV2 = o.startV2;
    areaSize = o.areaSize;
    uiCanvasSize = o.uiCanvasSize;
    uiRectSize = o.uiRectSize;
    m_Camera = o.m_Camera;
    return *this;
}

void BattleMapInputController::Start() {
    // An assigned camera wins over one found on this object.
    if (!m_Camera.Get()) m_Camera = Ref<Camera>(sceneObject().GetComponent<Camera>());
    if (!m_Camera.Get()) {
        Logger::Error("BattleMapInputController 未配置相机");
        return;
    }
    ResetViewArea();
}

void BattleMapInputController::Update() {
    // Free input needs a target too: without one, neither mode moves the camera here.
    if (!m_Camera.Get() || !target.Get()) return;
    if (m_IsInput)
        InputStep();
    else
        SetCameraPos(target->position());
}

void BattleMapInputController::DragChange(bool isStart) {
    lastDragPos = isStart && Input::touchCount() > 0 ? Input::GetTouch(0).position : Vector2{};
}

void BattleMapInputController::PinchChange(bool isStart) {
    lastPinchLenth = isStart && Input::touchCount() > 1
                         ? Vector2::Distance(Input::GetTouch(0).position, Input::GetTouch(1).position)
                         : 0.0f;
}

void BattleMapInputController::HandleDraging() {
    if (Input::touchCount() < 1) return;
    const Vector2 p = Input::GetTouch(0).position;
    // Previous minus current: a finger moving right pushes the camera left, so the map goes along
    // with the finger.
    OnDrag(lastDragPos - p);
    lastDragPos = p;
}

void BattleMapInputController::HandlePinching() {
    float d = lastPinchLenth;  // the last value while fewer than two touches exist
    if (Input::touchCount() > 1)
        d = Vector2::Distance(Input::GetTouch(0).position, Input::GetTouch(1).position);
    // Spreading the fingers from 200 to 240 pixels gives -40, which lowers the orthographic size
    // and so zooms in.
    OnPinch(lastPinchLenth - d);
    lastPinchLenth = d;
}

void BattleMapInputController::InputStep() {
    const int count = Input::touchCount();
    const bool dragging = count == 1, pinching = count > 1;
    // A gesture change re-seeds the reference values before they are used, so the first frame of a
    // drag or pinch yields a zero offset. Lifting one of two fingers thus starts a drag from the
    // remaining finger without a jump.
    if (dragging != m_IsDragging) DragChange(dragging);
    if (pinching != m_IsPinching) PinchChange(pinching);
    m_IsDragging = dragging;
    m_IsPinching = pinching;
    if (dragging) HandleDraging();
    if (pinching) HandlePinching();
}

void BattleMapInputController::OnDrag(const Vector2& offset) {
    Camera* camera = m_Camera.Get();
    if (!camera) return;
    const Vector3 p = camera->transform().position();
    SetCameraPos({p.x + offset.x * m_DragRatio, p.y + offset.y * m_DragRatio, p.z});
}

void BattleMapInputController::OnPinch(float offset, bool isMouse) {
    Camera* camera = m_Camera.Get();
    if (!camera) return;
    const float size = camera->orthographicSize() + offset * (isMouse ? mousePinchRatio : pinchRatio);
    // The zoom limits are applied here; SetCameraSize takes any size as given. std::clamp requires
    // cameraSizeMin not to exceed cameraSizeMax.
    SetCameraSize(std::clamp(size, cameraSizeMin, cameraSizeMax));
}

void BattleMapInputController::SetCameraSize(float size) {
    Camera* camera = m_Camera.Get();
    if (!camera) return;
    camera->SetOrthographicSize(size);
    const float hc = uiCanvasSize.y, hr = uiRectSize.y, screen = static_cast<float>(Display::height());
    // Converts screen pixels to world units. With size 120 and all three heights at 1080 it is 120
    // / 540 = 0.222, so a 9 pixel drag moves the camera 2 units. A height of zero falls back to 1
    // instead of being divided by.
    m_DragRatio =
        hc > 0.0f && hr > 0.0f && screen > 0.0f ? size / (0.5f * hc) * (hc / hr) * (hc / screen) : 1.0f;
    ResetCameraArea();
}

void BattleMapInputController::SetCameraPos(const Vector3& pos) {
    Camera* camera = m_Camera.Get();
    if (!camera) return;
    const float x = std::clamp(pos.x, m_CameraArea.xMin(), m_CameraArea.xMax());
    const float y = std::clamp(pos.y, m_CameraArea.yMin(), m_CameraArea.yMax());
    // The z passed in is ignored; the camera stays at -10.
    camera->transform().SetPosition({x, y, -10.0f});
}

void BattleMapInputController::ResetViewArea() {
    // startV2 is the top-left corner, while the rectangle starts at its lowest y: start (0, 600)
    // with area (1000, 600) spans y from 0 to 600.
    m_ViewArea = Rect(startV2.x, startV2.y - areaSize.y, areaSize.x, areaSize.y);
    ResetCameraArea();
}

void BattleMapInputController::ResetCameraArea() {
    Camera* camera = m_Camera.Get();
    if (!camera) return;
    const float s = camera->orthographicSize();
    const float aspect = uiCanvasSize.y != 0.0f ? uiCanvasSize.x / uiCanvasSize.y : 0.0f;
    // Orthographic size is half the visible height, so the whole view is taken off the map's
    // extent. A 1000 x 600 map at size 100 and aspect 2 leaves 600 x 400 without oversize. A view
    // larger than the map gives 0, which pins the camera to the map's centre on that axis and
    // keeps the clamp bounds ordered.
    const float w = std::max(m_ViewArea.width - 2.0f * s * aspect + cameraOverSize.x, 0.0f);
    const float h = std::max(m_ViewArea.height - 2.0f * s + cameraOverSize.y, 0.0f);
    const Vector2 c = m_ViewArea.center();
    m_CameraArea = Rect(c.x - w / 2.0f, c.y - h / 2.0f, w, h);
    // Pulls the camera back inside if the new range no longer holds it.
    SetCameraPos(camera->transform().position());
}

void BattleMapInputController::SetIsInput(bool flag) {
    Camera* camera = m_Camera.Get();
    if (camera) {
        if (flag) {
            SetCameraSize(oldcameraSize);
        } else {
            // Saved before SetCameraSize overwrites it, so the next switch to free input can
            // restore the player's zoom.
            oldcameraSize = camera->orthographicSize();
            SetCameraSize(cameraSizeDefault);
        }
    }
    m_IsInput = flag;
    // Either switch recentres on the target at once, within the new limits.
    if (Transform* t = target.Get()) SetCameraPos(t->position());
}

void RegisterBattleMapInputControllerTypes() {
    Register<BattleMapInputController>("BattleMapInputController")
        .Base<Behaviour>()
        .Doc(
            "Pans and zooms an orthographic camera over the battle map; follows a target outside free input.")
        .Field("target", &BattleMapInputController::target)
        .Field("pinchRatio", &BattleMapInputController::pinchRatio)
        .Field("mousePinchRatio", &BattleMapInputController::mousePinchRatio)
        .Field("cameraSizeMin", &BattleMapInputController::cameraSizeMin)
        .Field("cameraSizeDefault", &BattleMapInputController::cameraSizeDefault)
        .Field("cameraSizeMax", &BattleMapInputController::cameraSizeMax)
        .Field("cameraOverSize", &BattleMapInputController::cameraOverSize)
        .Field("startV2", &BattleMapInputController::startV2)
        .Field("areaSize", &BattleMapInputController::areaSize)
        .Field("uiCanvasSize", &BattleMapInputController::uiCanvasSize)
        .Field("uiRectSize", &BattleMapInputController::uiRectSize)
        .Field("m_Camera", &BattleMapInputController::m_Camera)
        .Property("isInput", &BattleMapInputController::isInput)
        .Property("dragRatio", &BattleMapInputController::dragRatio)
        .Property("viewArea", &BattleMapInputController::viewArea)
        .Property("cameraArea", &BattleMapInputController::cameraArea)
        .Method("SetIsInput", &BattleMapInputController::SetIsInput, {"flag"})
        .Method("DragChange", &BattleMapInputController::DragChange, {"isStart"})
        .Method("HandleDraging", &BattleMapInputController::HandleDraging)
        .Method("PinchChange", &BattleMapInputController::PinchChange, {"isStart"})
        .Method("HandlePinching", &BattleMapInputController::HandlePinching)
        .Method("ResetViewArea", &BattleMapInputController::ResetViewArea)
        .Method("ResetCameraArea", &BattleMapInputController::ResetCameraArea)
        .Method("SetCameraSize", &BattleMapInputController::SetCameraSize, {"size"})
        .Method("SetCameraPos", &BattleMapInputController::SetCameraPos, {"pos"});
}
