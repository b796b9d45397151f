/*
 * Keeps a number inside a range and mirrors it in the anchors of a fill and a handle rectangle.
 * Pointer presses and drags become a 0..1 fraction in FollowPointer, pass through
 * SetNormalizedValue and reach Set, which clamps, stores, updates the visuals and then notifies.
 * Changes to the range or to rounding run the stored value through Set again, because they can
 * make it invalid.
 */
#include "platform/ui/slider.h"

#include <algorithm>

#include <cmath>

#include "platform/math/mathf.h"
#include "platform/reflect/type_builder.h"
#include "platform/ui/image.h"
#include "platform/ui/ui_raycaster.h"

namespace platform {

// Fields are written directly, so copying sends no callback and moves no anchors; the listeners in
// m_OnValueChanged are not copied.
Slider& Slider::operator=(const Slider& o) {
    Selectable::operator=(o);
    m_MinValue = o.m_MinValue;
    m_MaxValue = o.m_MaxValue;
    m_Value = o.m_Value;
    m_WholeNumbers = o.m_WholeNumbers;
    m_Direction = o.m_Direction;
    m_FillRect = o.m_FillRect;
    m_HandleRect = o.m_HandleRect;
    return *this;
}

float Slider::ClampValue(float value) const {
    // Min first, then max, so an inverted range settles on the maximum instead of being undefined.
    if (value < m_MinValue) value = m_MinValue;
    if (value > m_MaxValue) value = m_MaxValue;
    if (m_WholeNumbers) value = Mathf::Round(value);  // halves go to the even neighbour
    return value;
}

void Slider::Set(float value, bool notify) {
    const float clamped = ClampValue(value);
    // Compared after clamping, so with a range of 0..1 and a value of 1, setting 5 is no change
    // and listeners hear nothing.
    if (clamped == m_Value) return;
    m_Value = clamped;
    UpdateVisuals();
    // Sent last, so a listener already sees the new value and the moved rectangles.
    if (notify) m_OnValueChanged.Invoke(m_Value);
}

float Slider::normalizedValue() const {
    // Guards the division against an empty range; otherwise 2.5 in 0..10 gives 0.25.
    if (std::abs(m_MaxValue - m_MinValue) < 1e-6f) return 0.0f;
    const float t = (m_Value - m_MinValue) / (m_MaxValue - m_MinValue);
    return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
}

void Slider::SetNormalizedValue(float value) {
    value = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    SetValue(m_MinValue + (m_MaxValue - m_MinValue) * value);
}

void Slider::SetMinValue(float value) {
    m_MinValue = value;
    Set(m_Value, true);
    // Set returns early when the value still fits, yet its fraction has changed: 5 is 0.5 of 0..10
    // but 0.75 of -10..10.
    UpdateVisuals();
}

void Slider::SetMaxValue(float value) {
    m_MaxValue = value;
    Set(m_Value, true);
    UpdateVisuals();
}

void Slider::SetWholeNumbers(bool value) {
    m_WholeNumbers = value;
    // Turning rounding on may move the value, 2.5 to 2 for instance, and listeners are then told.
    Set(m_Value, true);
    UpdateVisuals();
}

void Slider::SetDirection(Direction direction) {
    m_Direction = direction;
    UpdateVisuals();
}

void Slider::SetFillRect(RectTransform* rect) {
    m_FillRect = Ref<RectTransform>(rect);
    UpdateVisuals();
}

void Slider::SetHandleRect(RectTransform* rect) {
    m_HandleRect = Ref<RectTransform>(rect);
    UpdateVisuals();
}

void Slider::UpdateVisuals() {
    const int axis = (m_Direction == Direction::LeftToRight || m_Direction == Direction::RightToLeft) ? 0 : 1;
    const bool reverse = m_Direction == Direction::RightToLeft || m_Direction == Direction::TopToBottom;
    const float n = normalizedValue();
    if (RectTransform* fill = m_FillRect.Get()) {
        Vector2 anchorMin = Vector2::zero();
        Vector2 anchorMax = Vector2::one();
        Image* image = fill->GetComponent<Image>();
        if (image && image->type() == Image::Type::Filled) {
            // A filled image shows the fraction through its fill amount, so its rectangle keeps
            // spanning the whole parent.
            image->SetFillAmount(n);
        } else if (reverse) {
            // With n at 0.25 the fill covers 0.75..1 of the axis, growing from the far end.
            anchorMin[axis] = 1.0f - n;
        } else {
            anchorMax[axis] = n;
        }
        fill->SetAnchorMin(anchorMin);
        fill->SetAnchorMax(anchorMax);
    }
    if (RectTransform* handle = m_HandleRect.Get()) {
        Vector2 anchorMin = Vector2::zero();
        Vector2 anchorMax = Vector2::one();
        // Equal anchors pin the handle to one point along the axis; across it, the anchors span
        // the whole parent.
        anchorMin[axis] = anchorMax[axis] = reverse ? 1.0f - n : n;
        handle->SetAnchorMin(anchorMin);
        handle->SetAnchorMax(anchorMax);
    }
}

void Slider::OnPointerDown(const PointerEventData& eventData) {
    if (eventData.button == PointerEventData::InputButton::Left) FollowPointer(eventData.position);
}

void Slider::OnDrag(const PointerEventData& eventData) {
    if (eventData.button == PointerEventData::InputButton::Left) FollowPointer(eventData.position);
}

void Slider::FollowPointer(const Vector2& screen) {
    if (!CanBeUsed()) return;
    // Anchors are fractions of the parent, so the pointer is measured in the parent's rectangle;
    // the fill is used when there is no handle.
    RectTransform* moving = m_HandleRect.Get() ? m_HandleRect.Get() : m_FillRect.Get();
    auto* area = moving ? dynamic_cast<RectTransform*>(moving->parent()) : nullptr;
    if (!area) return;
    const Rect r = area->rect();
    Vector2 local;
    if (!UIRaycaster::ScreenPointToLocalPoint(*area, screen, local)) return;
    const int axis = (m_Direction == Direction::LeftToRight || m_Direction == Direction::RightToLeft) ? 0 : 1;
    const float size = axis == 0 ? r.width : r.height;
    if (size <= 0.0f) return;
    // With r.x at -50, a width of 200 and local.x at 0, t is 0.25; RightToLeft then turns it into
    // 0.75.
    float t = axis == 0 ? (local.x - r.x) / size : (local.y - r.y) / size;
    t = std::clamp(t, 0.0f, 1.0f);
    if (m_Direction == Direction::RightToLeft || m_Direction == Direction::TopToBottom) t = 1.0f - t;
    SetNormalizedValue(t);
}

// normalizedValue is registered but not serialized, since it is derived from the value and the
// range.
void RegisterSliderTypes() {
    Register<Slider>("Slider")
        .Base<Selectable>()
        .Doc("A value between a minimum and a maximum, shown by a fill and a handle.")
        .Enum<Slider::Direction>(
            "Direction", {{"LeftToRight", 0}, {"RightToLeft", 1}, {"BottomToTop", 2}, {"TopToBottom", 3}})
        // Range first, so a scene file's value is clamped against the authored range.
        .Property("minValue", &Slider::minValue, &Slider::SetMinValue)
        .Serialized()
        .Property("maxValue", &Slider::maxValue, &Slider::SetMaxValue)
        .Serialized()
        .Property("wholeNumbers", &Slider::wholeNumbers, &Slider::SetWholeNumbers)
        .Serialized()
        .Property("value", &Slider::value, &Slider::SetValue)
        .Serialized()
        .Property("direction", &Slider::direction, &Slider::SetDirection)
        .Serialized()
        .Property("fillRect", &Slider::fillRect, &Slider::SetFillRect)
        .Serialized()
        .Property("handleRect", &Slider::handleRect, &Slider::SetHandleRect)
        .Serialized()
        .Property("normalizedValue", &Slider::normalizedValue, &Slider::SetNormalizedValue)
        .Property("onValueChanged", Overload<Slider::SliderEvent&()>(&Slider::onValueChanged))
        .Method("SetValueWithoutNotify", &Slider::SetValueWithoutNotify, {"value"});
}

}  // namespace platform
