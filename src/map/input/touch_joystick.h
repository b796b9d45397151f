#pragma once
// An on-screen joystick: the knob follows the finger inside a circle of radius MaxRange around the centre and
// RawValue reports the normalised two-axis pull. The drag can be armed after DragLimitTime seconds.
#include "lua/lua_delegates.h"
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"
#include "platform/math/vector2.h"
#include "platform/math/vector3.h"
#include "platform/ui/event_handlers.h"

namespace platform {
class Canvas;
class Transform;
}  // namespace platform

class TouchJoystick : public platform::Behaviour,
                      public platform::IBeginDragHandler,
                      public platform::IDragHandler,
                      public platform::IEndDragHandler {
public:
    int idx = 1;
    platform::Ref<platform::Transform> KnobTransform;
    bool HorizontalAxisEnabled = true;
    bool VerticalAxisEnabled = true;
    float MaxRange = 100.0f;
    platform::Vector2 RawValue;
    float DragLimitTime = 0.0f;
    LuaDelegateVoid startDragFunc;

    TouchJoystick& operator=(const TouchJoystick& o);

    void Start() override;
    void OnBeginDrag(const platform::PointerEventData& eventData) override;
    void OnDrag(const platform::PointerEventData& eventData) override;
    void OnEndDrag(const platform::PointerEventData& eventData) override;
    virtual void BeginDrag(const platform::PointerEventData&) {}
    virtual void Drag(const platform::PointerEventData&) {}
    virtual void EndDrag(const platform::PointerEventData&) {}
    virtual void RefreshValue();
    virtual void ResetJoystick();
    virtual void SetCanDrag(bool isDrag);

    bool canDrag() const { return m_CanDrag; }
    bool dragging() const { return m_Dragging; }
    platform::Vector3 targetPosition() const { return mTargetPosition; }

protected:
    // The unlimited offset d of the finger from the neutral position, with the MaxRange and axis limits.
    platform::Vector2 LimitedOffset() const;
    void ApplyKnob(const platform::Vector2& d);
    void TrackPointer(const platform::Vector2& screen);

    platform::Vector3 mNeutralPosition;
    platform::Vector3 mTargetPosition;
    platform::Vector3 mKnotPosition;
    platform::Vector2 mTrnPosition;
    bool m_CanDrag = true;
    bool m_Dragging = false;
    platform::RoutineHandle delayRoutine;
    platform::Ref<platform::Canvas> _canvas;

private:
    platform::Routine DelayedStart(platform::PointerEventData eventData);
    void StartDrag(const platform::PointerEventData& eventData);
};
