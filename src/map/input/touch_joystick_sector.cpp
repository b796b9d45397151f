/*
 * Extends the joystick with an elevation limit, range indicators and a cancel zone. The base class
 * drives it: RefreshValue bends the limited offset into the sector, picks an indicator and then
 * applies the knob, while BeginDrag and Drag show and test the cancel zone. The knob shows the
 * limited pull, but the cancel test uses the finger's unlimited position. ResetJoystick hides
 * everything again.
 */
#include "map/input/touch_joystick_sector.h"

#include <cmath>

#include "map/input/range_check.h"
#include "platform/core/rect_transform.h"
#include "platform/core/scene_object.h"
#include "platform/device/handheld.h"
#include "platform/reflect/type_builder.h"

using namespace platform;

namespace {
constexpr float kDegToRad = 3.14159265358979f / 180.0f;
void SetActive(SceneObject* o, bool on) {
    // Accepts null for optional objects and skips calls that change nothing, as this runs on every
    // drag event.
    if (o && o->activeSelf() != on) o->SetActive(on);
}
}  // namespace

TouchJoystickSector& TouchJoystickSector::operator=(const TouchJoystickSector& o) {
    TouchJoystick::operator=(o);
    MinimumAngle = o.MinimumAngle;
    MaxinmumAngle = o.MaxinmumAngle;
    ShouldFilp = o.ShouldFilp;
    FilpPositionValueRight = o.FilpPositionValueRight;
    FilpPositionValueLeft = o.FilpPositionValueLeft;
    FilpRotationValueRight = o.FilpRotationValueRight;
    FilpRotationValueLeft = o.FilpRotationValueLeft;
    RangeViewObject = o.RangeViewObject;
    RangeViewFullObject = o.RangeViewFullObject;
    openCancel = o.openCancel;
    cancelTrn = o.cancelTrn;
    cancelPress = o.cancelPress;
    return *this;
}

// Read back from the knob itself, so it includes the range, axis and sector limits.
Vector3 TouchJoystickSector::GetTouchJoyLimitDiretion() const {
    const Transform* knob = KnobTransform.Get();
    return knob ? knob->localPosition() - mNeutralPosition : Vector3::zero();
}

void TouchJoystickSector::Start() {
    TouchJoystick::Start();
    SetActive(cancelPress.Get(), false);
    // Half the width of cancelPress serves as the zone's radius. Without a RectTransform it stays
    // 0.
    if (SceneObject* press = cancelPress.Get())
        if (auto* rt = dynamic_cast<RectTransform*>(&press->transform())) cancelDis = rt->rect().width / 2.0f;
    if (Transform* t = cancelTrn.Get()) rangeScale = t->lossyScale().x;
}

void TouchJoystickSector::BeginDrag(const PointerEventData&) {
    // StartDrag calls RefreshValue before this hook, so the knob is already in place when it
    // appears.
    if (Transform* knob = KnobTransform.Get()) SetActive(&knob->sceneObject(), true);
    if (openCancel)
        if (Transform* t = cancelTrn.Get()) SetActive(&t->sceneObject(), true);
}

void TouchJoystickSector::Drag(const PointerEventData&) {
    if (openCancel)
        CheckCancel();
    else
        m_InCancelRange = false;
}

void TouchJoystickSector::CheckCancel() {
    Transform* zone = cancelTrn.Get();
    if (!zone) return;
    // rangeScale converts UI units to world units for both the finger offset and the radius. A
    // width of 80 at scale 0.01 gives a radius of 40 * 0.01 = 0.4.
    const Vector3 point = transform().position() + mTargetPosition * rangeScale;
    const bool inside = RangeCheck::CircleRange(*zone, point, 0.0f, rangeScale * cancelDis);
    // Only the step from outside to inside vibrates, not every event within the zone.
    if (inside && !m_InCancelRange) Handheld::Vibrate();
    m_InCancelRange = inside;
    SetActive(cancelPress.Get(), inside);
}

void TouchJoystickSector::RefreshValue() {
    Vector2 d = LimitedOffset();
    // The sector is mirrored on the left: the elevation is measured from the horizontal on the knob's side.
    const float angle = std::atan2(d.y, std::fabs(d.x));
    // Only y changes, so the knob keeps its side. With a maximum of 45, (-30, 40) lies at about 53
    // degrees and becomes (-30, 30). The angle stays within -90 to 90, so the default limits of
    // -180 and 180 never apply.
    if (angle < MinimumAngle * kDegToRad)
        d.y = std::fabs(d.x) * std::tan(MinimumAngle * kDegToRad);
    else if (angle > MaxinmumAngle * kDegToRad)
        d.y = std::fabs(d.x) * std::tan(MaxinmumAngle * kDegToRad);
    const float length = d.magnitude();
    const bool right = d.x >= 0.0f;
    for (SceneObject* view : {RangeViewObject.Get(), RangeViewFullObject.Get()}) {
        if (!view) continue;
        view->transform().SetLocalPosition(right ? FilpPositionValueRight : FilpPositionValueLeft);
        view->transform().SetLocalEulerAngles(right ? FilpRotationValueRight : FilpRotationValueLeft);
    }
    // Lengths are in the knob's units, not fractions of MaxRange: up to 1 shows neither view,
    // below 101 the partial one, and from 101 the full one.
    SetActive(RangeViewObject.Get(), length > 1.0f && length < 101.0f);
    SetActive(RangeViewFullObject.Get(), length >= 101.0f);
    ApplyKnob(d);
}

void TouchJoystickSector::ResetJoystick() {
    // m_InCancelRange isn't cleared here, so after the release inCancelRange still tells where the
    // drag ended. The next Drag updates it.
    TouchJoystick::ResetJoystick();
    SetActive(RangeViewObject.Get(), false);
    SetActive(RangeViewFullObject.Get(), false);
    if (Transform* t = cancelTrn.Get()) SetActive(&t->sceneObject(), false);
    SetActive(cancelPress.Get(), false);
    if (Transform* knob = KnobTransform.Get()) SetActive(&knob->sceneObject(), false);
}

void RegisterTouchJoystickSectorTypes() {
    Register<TouchJoystickSector>("TouchJoystickSector")
        .Base<TouchJoystick>()
        .Doc("A joystick for aiming within a sector, with range indicators and a cancel zone.")
        .Field("MinimumAngle", &TouchJoystickSector::MinimumAngle)
        .Field("MaxinmumAngle", &TouchJoystickSector::MaxinmumAngle)
        .Field("ShouldFilp", &TouchJoystickSector::ShouldFilp)
        .Field("FilpPositionValueRight", &TouchJoystickSector::FilpPositionValueRight)
        .Field("FilpPositionValueLeft", &TouchJoystickSector::FilpPositionValueLeft)
        .Field("FilpRotationValueRight", &TouchJoystickSector::FilpRotationValueRight)
        .Field("FilpRotationValueLeft", &TouchJoystickSector::FilpRotationValueLeft)
        .Field("RangeViewObject", &TouchJoystickSector::RangeViewObject)
        .Field("RangeViewFullObject", &TouchJoystickSector::RangeViewFullObject)
        .Field("openCancel", &TouchJoystickSector::openCancel)
        .Field("cancelTrn", &TouchJoystickSector::cancelTrn)
        .Field("cancelPress", &TouchJoystickSector::cancelPress)
        .Property("inCancelRange", &TouchJoystickSector::inCancelRange)
        .Method("ResetJoystick", &TouchJoystickSector::ResetJoystick)
        .Method("GetTouchJoyRealDirection", &TouchJoystickSector::GetTouchJoyRealDirection)
        .Method("GetTouchJoyLimitDiretion", &TouchJoystickSector::GetTouchJoyLimitDiretion);
}
