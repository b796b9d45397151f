/*
 * Turns raw touches into press, drag, pinch, release and click callbacks, one frame at a time.
 * Update drops the frame if input is off, locked or waiting for the fingers to lift, then branches
 * on the touch count and hands the work to Hold, Release or Pinch. These share the last position,
 * the last finger distance and the drag, pinch and not-a-click flags, which are fully reset only
 * in a processed frame without touches. A starting drag or pinch disables the event system, and
 * the next such frame enables it again.
 */
#include "map/input/scene_input_controller.h"

#include <cmath>
#include <vector>

#include "platform/core/scene_object.h"
#include "platform/input/input.h"
#include "platform/math/ray.h"
#include "platform/reflect/convert.h"
#include "platform/reflect/type_builder.h"
#include "platform/reflect/type_registry.h"
#include "platform/ui/event_system.h"

using namespace platform;

// Copies the settings only. Callbacks, the cached camera and any gesture in progress stay those of
// the assigned-to object.
SceneInputController& SceneInputController::operator=(const SceneInputController& o) {
    Behaviour::operator=(o);
    inputLock = o.inputLock;
    uiInputPrioritizeMode = o.uiInputPrioritizeMode;
    triggerDragLimit = o.triggerDragLimit;
    triggerPinchLimit = o.triggerPinchLimit;
    return *this;
}

Component* SceneInputController::mainCamera() {
    if (!m_Camera.Get()) m_Camera = Ref<Component>(sceneObject().GetComponent("Camera"));
    return m_Camera.Get();
}

Vector3 SceneInputController::ScreenToScenePoint(const Vector2& screenPos) {
    // The camera is the drawing layer's component: reached through its script face, so this works
    // whichever renderer (or none) the client runs with.
    Component* camera = mainCamera();
    if (!camera) return Vector3::zero();
    const TypeInfo* type = TypeRegistry::Instance().TypeOf(camera);
    if (!type || type->FindMethods("ScreenPointToRay").empty()) return Vector3::zero();
    const Value args[] = {ToValue(Vector3{screenPos.x, screenPos.y, 0.0f})};
    const Ray ray = FromValue<Ray>(type->Call(camera, "ScreenPointToRay", args));
    float enter = 0.0f;
    // The zero returned on a miss looks the same as a real hit at the origin, so callers can't
    // tell them apart.
    if (!m_TouchPanel.Raycast(ray, enter)) return Vector3::zero();
    return ray.GetPoint(enter);
}

Vector3 SceneInputController::ScreenToSceneVector(const Vector2& s1, const Vector2& s2) {
    return ScreenToScenePoint(s2) - ScreenToScenePoint(s1);
}

void SceneInputController::SetInputLock(bool flag) {
    inputLock = flag;
    if (flag) {
        // Locking stops Update before its no-touch branch, so an event system disabled by a
        // running drag must be enabled here. After unlocking, waitInputClear discards fingers that
        // are still down.
        waitInputClear = true;
        SwitchEventSystemOn();
    }
}

void SceneInputController::SetUIInputPrioritizeMode(bool flag) {
    uiInputPrioritizeMode = flag;
    if (flag) SwitchEventSystemOn();
}

void SceneInputController::SwitchEventSystemOff() {
    EventSystem* es = EventSystem::current();
    if (!es || uiInputPrioritizeMode) return;
    // Remembered so that SwitchEventSystemOn enables this same instance again.
    eventSystem = Ref<EventSystem>(es);
    if (SceneObject* selected = es->currentSelectedGameObject()) {
        // The selected element gets Up and Exit before the system is disabled, so it isn't left
        // waiting for the end of a press.
        PointerEventData fresh;
        EventSystem::Execute(selected, PointerEventKind::Up, fresh);
        EventSystem::Execute(selected, PointerEventKind::Exit, PointerEventData{});
        es->SetSelectedGameObject(nullptr);
    }
    es->SetEnabled(false);
}

void SceneInputController::SwitchEventSystemOn() {
    if (EventSystem* es = eventSystem.Get()) es->SetEnabled(true);
    eventSystem = nullptr;
}

void SceneInputController::Hold(const Vector2& p) {
    // Until the drag starts, m_LastPosition stays at the press point, so slow movement adds up
    // towards the limit. The first update then reports the whole distance from that point.
    if (!m_IsDragging && Vector2::Distance(m_LastPosition, p) > triggerDragLimit) {
        m_NotClick = true;
        m_IsDragging = true;
        SwitchEventSystemOff();
    }
    if (m_IsDragging) {
        if (onEventDragUpdate) onEventDragUpdate(p, m_LastPosition);
        m_LastPosition = p;
    }
}

void SceneInputController::Release(const Vector2& p) {
    if (onEventRelease) {
        if (m_IsDragging)
            onEventRelease(p, m_LastPosition);
        else
            onEventRelease(p, p);
    }
    // A click needs a gesture that never became a drag or pinch. It reports the stored press
    // position, not the position of the release.
    if (!m_IsDragging && !m_IsPinching && !m_NotClick && onEventClick) onEventClick(m_LastPosition);
}

void SceneInputController::Pinch(const Vector2& a, const Vector2& b) {
    const float d = Vector2::Distance(a, b);
    if (!m_IsPinching) {
        // The base distance is left alone below the limit, so small changes accumulate here too.
        if (!(std::fabs(d - m_LastPinching) > triggerPinchLimit)) return;
        m_IsPinching = true;
        m_NotClick = true;
        SwitchEventSystemOff();
    }
    // Positive when the fingers close: going from 200 to 180 reports 20, and opening to 210 next
    // reports -30.
    if (onEventPinching) onEventPinching(m_LastPinching - d);
    m_LastPinching = d;
}

void SceneInputController::Update() {
    if (!msInputActive || inputLock) return;
    const int count = Input::touchCount();
    if (waitInputClear) {
        if (count == 0) waitInputClear = false;
        return;
    }
    if (uiInputPrioritizeMode) {
        if (EventSystem* es = EventSystem::current()) {
            for (int i = 0; i < count; ++i) {
                if (es->IsPointerOverGameObject(Input::GetTouch(i).fingerId)) {
                    // One finger over the UI discards the whole gesture until every finger is up,
                    // even if it slides off the element.
                    waitInputClear = true;
                    return;
                }
            }
        }
    }
    if (count == 1) {
        const Touch t = Input::GetTouch(0);
        // A different finger, or the one left after a pinch, starts from its own position, so the
        // drag doesn't jump.
        if (t.fingerId != m_curDragIdx) m_LastPosition = t.position;
        switch (t.phase) {
            case TouchPhase::Began:
                m_IsDragging = false;
                m_LastPosition = t.position;
                if (onEventPressed) onEventPressed(t.position);
                break;
            case TouchPhase::Moved:
                Hold(t.position);
                break;
            case TouchPhase::Ended:
                Release(t.position);
                break;
            default:
                break;
        }
        m_curDragIdx = t.fingerId;
        // Cleared after the switch because Release must still see a pinch from the previous frame
        // to suppress the click.
        m_IsPinching = false;
        m_LastPinching = -1.0f;
    } else if (count == 2) {
        m_curDragIdx = -1;
        m_IsDragging = false;
        const Vector2 a = Input::GetTouch(0).position, b = Input::GetTouch(1).position;
        // -1 can't be a distance, so it marks a pinch without a base. The first two-finger frame
        // sets the base and so measures no change.
        if (m_LastPinching == -1.0f) m_LastPinching = Vector2::Distance(a, b);
        Pinch(a, b);
    } else if (count > 2) {
        m_curDragIdx = -1;
        m_IsDragging = false;
        m_IsPinching = false;
        m_LastPinching = -1.0f;
        // More than two fingers cancel the gesture, and the fingers still down afterwards can't
        // produce a click.
        m_NotClick = true;
    } else {
        SwitchEventSystemOn();
        if (Input::GetMouseButtonUp(0)) {
            const Vector3 m = Input::mousePosition();
            // Covers the mouse, which has no touch entry. It must precede the resets below, since
            // Release reads the flags they clear.
            Release({m.x, m.y});
        }
        m_NotClick = false;
        m_IsDragging = false;
        m_curDragIdx = -1;
        m_IsPinching = false;
        m_LastPinching = -1.0f;
    }
}

void RegisterSceneInputControllerTypes() {
    Register<SceneInputController>("SceneInputController")
        .Base<Behaviour>()
        .Doc("Press, click, drag, release and pinch on the scene behind the UI, reported to Lua callbacks.")
        .StaticField("msInputActive", &SceneInputController::msInputActive)
        .Field("inputLock", &SceneInputController::inputLock)
        .Field("uiInputPrioritizeMode", &SceneInputController::uiInputPrioritizeMode)
        .Field("waitInputClear", &SceneInputController::waitInputClear)
        .Field("onEventPressed", &SceneInputController::onEventPressed)
        .NotSerialized()
        .Field("onEventClick", &SceneInputController::onEventClick)
        .NotSerialized()
        .Field("onEventRelease", &SceneInputController::onEventRelease)
        .NotSerialized()
        .Field("onEventDragUpdate", &SceneInputController::onEventDragUpdate)
        .NotSerialized()
        .Field("onEventPinching", &SceneInputController::onEventPinching)
        .NotSerialized()
        .Field("triggerDragLimit", &SceneInputController::triggerDragLimit)
        .Field("triggerPinchLimit", &SceneInputController::triggerPinchLimit)
        .Property("mainCamera", &SceneInputController::mainCamera)
        .Method("ScreenToScenePoint", &SceneInputController::ScreenToScenePoint, {"screenPos"})
        .Method("ScreenToSceneVector", &SceneInputController::ScreenToSceneVector, {"s1", "s2"})
        .Method("SetInputLock", &SceneInputController::SetInputLock, {"flag"})
        .Method("SetUIInputPrioritizeMode", &SceneInputController::SetUIInputPrioritizeMode, {"flag"});
}
