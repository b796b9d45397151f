#pragma once
// A joystick for aiming within a sector: the knob's elevation is limited to MinimumAngle..MaxinmumAngle
// (mirrored on the left), a range indicator shows a partial or full pull, flipped to the knob's side, and a
// cancel zone that the finger can drag into (with a vibration on entering) lets the player call it off.
#include "map/input/touch_joystick.h"

namespace platform {
class SceneObject;
}

class TouchJoystickSector : public TouchJoystick {
public:
    float MinimumAngle = -180.0f;
    float MaxinmumAngle = 180.0f;
    bool ShouldFilp = true;  // exposed to the scripts, not consulted
    platform::Vector3 FilpPositionValueRight{1, 1, 1};
    platform::Vector3 FilpPositionValueLeft{-1, 1, 1};
    platform::Vector3 FilpRotationValueRight{0, 0, 0};
    platform::Vector3 FilpRotationValueLeft{0, 180, 0};
    platform::Ref<platform::SceneObject> RangeViewObject;
    platform::Ref<platform::SceneObject> RangeViewFullObject;
    bool openCancel = true;
    platform::Ref<platform::Transform> cancelTrn;
    platform::Ref<platform::SceneObject> cancelPress;

    TouchJoystickSector& operator=(const TouchJoystickSector& o);

    bool inCancelRange() const { return m_InCancelRange; }
    platform::Vector3 GetTouchJoyRealDirection() const { return mTargetPosition - mNeutralPosition; }
    platform::Vector3 GetTouchJoyLimitDiretion() const;

    void Start() override;
    void BeginDrag(const platform::PointerEventData& eventData) override;
    void Drag(const platform::PointerEventData& eventData) override;
    void RefreshValue() override;
    void ResetJoystick() override;

private:
    void CheckCancel();

    bool m_InCancelRange = false;
    float cancelDis = 0.0f;
    float rangeScale = 1.0f;
};
