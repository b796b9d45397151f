#pragma once
// A scrolling view: its content moves inside the viewport by drags, the wheel and code; movement is
// unrestricted, elastic (springs back with `elasticity` seconds) or clamped to the content's edges; after a
// drag the content keeps its velocity, decaying by `decelerationRate` per second, when inertia is on.
#include <cstdint>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/math/vector2.h"
#include "platform/ui/event.h"
#include "platform/ui/event_handlers.h"

namespace platform {

class RectTransform;

class ScrollRect : public Behaviour,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
public:
    enum class MovementType : std::int32_t { Unrestricted = 0, Elastic = 1, Clamped = 2 };
    using ScrollRectEvent = Event<Vector2>;

    ScrollRect() = default;
    ScrollRect& operator=(const ScrollRect& o);

    RectTransform* content() const { return m_Content.Get(); }
    void SetContent(RectTransform* content) { m_Content = Ref<RectTransform>(content); }
    // The visible area; the scroll rect's own rectangle when not set.
    RectTransform* viewport() const { return m_Viewport.Get(); }
    void SetViewport(RectTransform* viewport) { m_Viewport = Ref<RectTransform>(viewport); }
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;
    bool inertia = true;
    float decelerationRate = 0.135f;
    float scrollSensitivity = 1.0f;

    Vector2 velocity() const { return m_Velocity; }
    void SetVelocity(const Vector2& v) { m_Velocity = v; }
    // 0..1 along each axis: 0 is the left and the bottom.
    Vector2 normalizedPosition();
    void SetNormalizedPosition(const Vector2& value);
    float horizontalNormalizedPosition();
    void SetHorizontalNormalizedPosition(float value);
    float verticalNormalizedPosition();
    void SetVerticalNormalizedPosition(float value);
    ScrollRectEvent& onValueChanged() { return m_OnValueChanged; }
    void StopMovement() { m_Velocity = {}; }
    bool dragging() const { return m_Dragging; }

    void OnInitializePotentialDrag(const PointerEventData& eventData) override;
    void OnBeginDrag(const PointerEventData& eventData) override;
    void OnDrag(const PointerEventData& eventData) override;
    void OnEndDrag(const PointerEventData& eventData) override;
    void OnScroll(const PointerEventData& eventData) override;
    void LateUpdate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    struct Bounds {
        Vector2 min, max;
        Vector2 size() const { return max - min; }
    };
    RectTransform* viewRect() const;
    void UpdateBounds();
    Vector2 CalculateOffset(const Vector2& delta) const;
    void SetContentAnchoredPosition(Vector2 position);
    Vector2 LocalCursor(const Vector2& screen) const;
    void SetNormalized(float value, int axis);
    float Normalized(int axis);

    Ref<RectTransform> m_Content;
    Ref<RectTransform> m_Viewport;
    Vector2 m_Velocity;
    bool m_Dragging = false;
    Vector2 m_PointerStartLocalCursor;
    Vector2 m_ContentStartPosition;
    Vector2 m_PrevPosition;
    Bounds m_ViewBounds, m_ContentBounds, m_PrevViewBounds, m_PrevContentBounds;
    bool m_HasPrev = false;
    ScrollRectEvent m_OnValueChanged;
};

}  // namespace platform
