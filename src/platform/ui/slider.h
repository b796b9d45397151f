#pragma once
// A slider: a value between a minimum and a maximum, shown by a fill and a handle.
#include <cstdint>

#include "platform/core/rect_transform.h"
#include "platform/core/ref.h"
#include "platform/ui/event.h"
#include "platform/ui/event_handlers.h"
#include "platform/ui/selectable.h"

namespace platform {

class Slider : public Selectable, public IPointerDownHandler, public IDragHandler {
public:
    enum class Direction : std::int32_t {
        LeftToRight = 0,
        RightToLeft = 1,
        BottomToTop = 2,
        TopToBottom = 3
    };
    using SliderEvent = Event<float>;

    Slider() = default;
    Slider& operator=(const Slider& o);

    float value() const { return m_Value; }
    // Clamped to min..max (and rounded with wholeNumbers); listeners hear of real changes only.
    void SetValue(float value) { Set(value, true); }
    void SetValueWithoutNotify(float value) { Set(value, false); }
    // 0..1 across min..max (0 when min equals max).
    float normalizedValue() const;
    void SetNormalizedValue(float value);
    float minValue() const { return m_MinValue; }
    void SetMinValue(float value);
    float maxValue() const { return m_MaxValue; }
    void SetMaxValue(float value);
    bool wholeNumbers() const { return m_WholeNumbers; }
    void SetWholeNumbers(bool value);
    Direction direction() const { return m_Direction; }
    void SetDirection(Direction direction);

    // The fill stretches from the start edge to the value; the handle sits at the value.
    RectTransform* fillRect() const { return m_FillRect.Get(); }
    void SetFillRect(RectTransform* rect);
    RectTransform* handleRect() const { return m_HandleRect.Get(); }
    void SetHandleRect(RectTransform* rect);

    SliderEvent& onValueChanged() { return m_OnValueChanged; }
    const SliderEvent& onValueChanged() const { return m_OnValueChanged; }

    // The value follows the pointer across the handle's (or fill's) parent rectangle.
    void OnPointerDown(const PointerEventData& eventData) override;
    void OnDrag(const PointerEventData& eventData) override;

private:
    void FollowPointer(const Vector2& screen);
    void Set(float value, bool notify);
    float ClampValue(float value) const;
    void UpdateVisuals();

    float m_MinValue = 0.0f;
    float m_MaxValue = 1.0f;
    float m_Value = 0.0f;
    bool m_WholeNumbers = false;
    Direction m_Direction = Direction::LeftToRight;
    Ref<RectTransform> m_FillRect;
    Ref<RectTransform> m_HandleRect;
    SliderEvent m_OnValueChanged;
};

}  // namespace platform
