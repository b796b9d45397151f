/*
 * Forwards drags on its own area to a joystick, which it first moves under the finger and
 * afterwards puts back at the world position recorded in Start. While the panel is enabled the
 * joystick's image ignores raycasts, so the touch reaches the panel instead. A flag held for the
 * length of the drag separates drags from taps.
 */
#include "map/input/touch_joystick_panel.h"

#include "map/input/touch_joystick.h"
#include "platform/core/rect_transform.h"
#include "platform/core/scene_object.h"
#include "platform/reflect/type_builder.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"

using namespace platform;

TouchJoystickPanel& TouchJoystickPanel::operator=(const TouchJoystickPanel& o) {
    Behaviour::operator=(o);
    targetJoy = o.targetJoy;
    return *this;
}

void TouchJoystickPanel::Start() {
    _canvas = Ref<Canvas>(Canvas::Find(transform()));
    if (TouchJoystick* joy = targetJoy.Get()) targetStartPos = joy->transform().position();
}

void TouchJoystickPanel::OnEnable() {
    // The panel takes the touches: the joystick's own image stops receiving them.
    if (!targetImg.Get())
        if (TouchJoystick* joy = targetJoy.Get())
            targetImg = Ref<Image>(joy->sceneObject().GetComponent<Image>());
    if (Image* img = targetImg.Get()) img->SetRaycastTarget(false);
}

void TouchJoystickPanel::OnDisable() {
    if (Image* img = targetImg.Get()) img->SetRaycastTarget(true);
}

void TouchJoystickPanel::OnBeginDrag(const PointerEventData& eventData) {
    // Set even without a joystick, so a drag on the panel still doesn't count as a tap.
    m_IsDrag = true;
    TouchJoystick* joy = targetJoy.Get();
    if (!joy) return;
    Canvas* canvas = _canvas.Get() ? _canvas.Get() : Canvas::Find(transform());
    if (auto* rect = canvas ? dynamic_cast<RectTransform*>(&canvas->transform()) : nullptr) {
        const Vector3 local = rect->InverseTransformPoint({eventData.position.x, eventData.position.y, 0.0f});
        // Must come before the joystick's OnBeginDrag, which may measure its own position at once
        // as the origin of the drag. If there is no canvas with a RectTransform, the joystick
        // stays where it is and still gets the drag.
        joy->transform().SetLocalPosition({local.x, local.y, 0.0f});
    }
    joy->OnBeginDrag(eventData);
}

void TouchJoystickPanel::OnDrag(const PointerEventData& eventData) {
    if (TouchJoystick* joy = targetJoy.Get()) joy->OnDrag(eventData);
}

void TouchJoystickPanel::OnEndDrag(const PointerEventData& eventData) {
    if (TouchJoystick* joy = targetJoy.Get()) {
        joy->OnEndDrag(eventData);
        // Moved back only after the joystick has finished its drag, so its EndDrag hook still sees
        // the position used while dragging.
        joy->transform().SetPosition(targetStartPos);
    }
    m_IsDrag = false;
}

void TouchJoystickPanel::OnPointerClick(const PointerEventData& eventData) {
    if (!m_IsDrag && onClickFun) onClickFun(eventData.position);
}

void RegisterTouchJoystickPanelTypes() {
    Register<TouchJoystickPanel>("TouchJoystickPanel")
        .Base<Behaviour>()
        .Doc("A touch area that moves its joystick to the finger and reports plain taps.")
        .Field("targetJoy", &TouchJoystickPanel::targetJoy)
        .Field("onClickFun", &TouchJoystickPanel::onClickFun)
        .NotSerialized()
        .Property("isDrag", &TouchJoystickPanel::isDrag)
        .Method("OnBeginDrag", &TouchJoystickPanel::OnBeginDrag, {"eventData"})
        .Method("OnDrag", &TouchJoystickPanel::OnDrag, {"eventData"})
        .Method("OnEndDrag", &TouchJoystickPanel::OnEndDrag, {"eventData"})
        .Method("OnPointerClick", &TouchJoystickPanel::OnPointerClick, {"eventData"});
}
