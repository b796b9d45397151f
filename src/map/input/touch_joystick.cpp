/*
 * Converts drag events into a knob position and a RawValue between -1 and 1 on each axis.
 * OnBeginDrag starts the drag at once or through a delayed routine; from then on each event goes
 * through TrackPointer, RefreshValue and a hook for subclasses. RefreshValue limits the offset
 * with LimitedOffset and passes it to ApplyKnob, which writes both results. Ending the drag, or
 * forbidding it, returns the knob to neutral.
 */
#include "map/input/touch_joystick.h"

#include <algorithm>
#include <cmath>

#include "map/input/function.h"
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/reflect/type_builder.h"
#include "platform/ui/canvas.h"

using namespace platform;

TouchJoystick& TouchJoystick::operator=(const TouchJoystick& o) {
    Behaviour::operator=(o);
    idx = o.idx;
    KnobTransform = o.KnobTransform;
    HorizontalAxisEnabled = o.HorizontalAxisEnabled;
    VerticalAxisEnabled = o.VerticalAxisEnabled;
    MaxRange = o.MaxRange;
    DragLimitTime = o.DragLimitTime;
    return *this;
}

void TouchJoystick::Start() {
    _canvas = Ref<Canvas>(Canvas::Find(transform()));
}

void TouchJoystick::TrackPointer(const Vector2& screen) {
    // Relative to mTrnPosition, so StartDrag has to measure that before it tracks the first point.
    const Vector2 p = Function::ViewToUIPoint(screen) - mTrnPosition;
    mTargetPosition = {p.x, p.y, 0.0f};
}

void TouchJoystick::StartDrag(const PointerEventData& eventData) {
    m_Dragging = true;
    mTrnPosition = Function::UIOffsetForMainCanvas(&transform());
    TrackPointer(eventData.position);
    RefreshValue();
    BeginDrag(eventData);
}

// The event is taken by value because the coroutine resumes after the caller's reference may have
// gone.
Routine TouchJoystick::DelayedStart(PointerEventData eventData) {
    co_await WaitForSeconds{DragLimitTime};
    StartDrag(eventData);
}

void TouchJoystick::OnBeginDrag(const PointerEventData& eventData) {
    // Called before the m_CanDrag test, so it also runs when dragging is forbidden, and a script
    // can forbid this very drag from inside it.
    if (startDragFunc) startDragFunc();
    if (!m_CanDrag) return;
    if (DragLimitTime > 0.0f)
        delayRoutine = StartRoutine(DelayedStart(eventData));
    else
        StartDrag(eventData);
}

void TouchJoystick::OnDrag(const PointerEventData& eventData) {
    if (!m_CanDrag || !m_Dragging) return;
    TrackPointer(eventData.position);
    RefreshValue();
    Drag(eventData);
}

void TouchJoystick::OnEndDrag(const PointerEventData& eventData) {
    if (!m_CanDrag) return;
    if (m_Dragging) {
        // The hook runs before the reset so that it can still read the final RawValue.
        EndDrag(eventData);
        ResetJoystick();
    }
    // A hold shorter than DragLimitTime never moves the knob.
    if (DragLimitTime > 0.0f && delayRoutine.IsRunning()) StopRoutine(delayRoutine);
    delayRoutine = {};
}

Vector2 TouchJoystick::LimitedOffset() const {
    Vector2 d{mTargetPosition.x - mNeutralPosition.x, mTargetPosition.y - mNeutralPosition.y};
    // With MaxRange 100, an offset of (120, 160) has length 200 and becomes (60, 80). Axes are
    // switched off after this, so without the vertical axis the result is (60, 0), not (100, 0).
    if (d.sqrMagnitude() > MaxRange * MaxRange) d = Vector2::Normalize(d) * MaxRange;
    if (!HorizontalAxisEnabled) d.x = 0.0f;
    if (!VerticalAxisEnabled) d.y = 0.0f;
    return d;
}

void TouchJoystick::ApplyKnob(const Vector2& d) {
    auto axis = [this](float v) {
        if (MaxRange == 0.0f) return 0.0f;
        const float sign = v >= 0.0f ? 1.0f : -1.0f;  // sign(0) is +1
        // The clamp matters for subclasses that change the offset after LimitedOffset and may push
        // it past MaxRange. Within the range, (60, -80) at MaxRange 100 gives (0.6, -0.8).
        return sign * std::clamp(std::fabs(v) / MaxRange, 0.0f, 1.0f);
    };
    RawValue = MaxRange == 0.0f ? Vector2{} : Vector2{axis(d.x), axis(d.y)};
    mKnotPosition = {d.x + mNeutralPosition.x, d.y + mNeutralPosition.y, mNeutralPosition.z};
    if (Transform* knob = KnobTransform.Get()) knob->SetLocalPosition(mKnotPosition);
}

void TouchJoystick::RefreshValue() {
    ApplyKnob(LimitedOffset());
}

void TouchJoystick::ResetJoystick() {
    if (Transform* knob = KnobTransform.Get()) knob->SetLocalPosition(mNeutralPosition);
    RawValue = {};
    m_Dragging = false;
}

void TouchJoystick::SetCanDrag(bool isDrag) {
    m_CanDrag = isDrag;
    // Clears m_Dragging as well, so later OnDrag events of the same touch are ignored.
    if (!isDrag) ResetJoystick();
}

void RegisterTouchJoystickTypes() {
    Register<TouchJoystick>("TouchJoystick")
        .Base<Behaviour>()
        .Doc("An on-screen joystick: RawValue is the knob's normalised pull.")
        .Field("idx", &TouchJoystick::idx)
        .Field("KnobTransform", &TouchJoystick::KnobTransform)
        .Field("HorizontalAxisEnabled", &TouchJoystick::HorizontalAxisEnabled)
        .Field("VerticalAxisEnabled", &TouchJoystick::VerticalAxisEnabled)
        .Field("MaxRange", &TouchJoystick::MaxRange)
        .Field("RawValue", &TouchJoystick::RawValue)
        .NotSerialized()
        .Field("DragLimitTime", &TouchJoystick::DragLimitTime)
        .Field("startDragFunc", &TouchJoystick::startDragFunc)
        .NotSerialized()
        .Property("canDrag", &TouchJoystick::canDrag)
        .Property("dragging", &TouchJoystick::dragging)
        .Method("OnBeginDrag", &TouchJoystick::OnBeginDrag, {"eventData"})
        .Method("OnDrag", &TouchJoystick::OnDrag, {"eventData"})
        .Method("OnEndDrag", &TouchJoystick::OnEndDrag, {"eventData"})
        .Method("ResetJoystick", &TouchJoystick::ResetJoystick)
        .Method("SetCanDrag", &TouchJoystick::SetCanDrag, {"isDrag"});
}
