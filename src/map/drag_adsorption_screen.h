#pragma once
// A floating UI element the player drags; released, it snaps to the nearest allowed screen edge of the main
// canvas (animated, except the first snap at start).
#include "platform/core/behaviour.h"
#include "platform/core/rect_transform.h"
#include "platform/core/ref.h"
#include "platform/math/vector2.h"
#include "platform/tween/easing.h"
#include "platform/ui/event_handlers.h"

class UIRootHelper;

class DragAdsorptionScreen : public platform::Behaviour,
                             public platform::IBeginDragHandler,
                             public platform::IDragHandler,
                             public platform::IEndDragHandler {
public:
    bool leftOrRightAdsorption = true;
    bool topOrBomAdsorption = true;
    bool endDragPlayAnim = true;
    float animTime = 0.3f;
    platform::Ease animEase = platform::Ease::OutQuart;

    bool isDrag() const { return m_IsDrag; }
    UIRootHelper* root() const { return m_Root.Get(); }

    void Start() override;
    void OnBeginDrag(const platform::PointerEventData& eventData) override;
    void OnDrag(const platform::PointerEventData& eventData) override;
    void OnEndDrag(const platform::PointerEventData& eventData) override;

    // Moves to the nearest allowed edge (see the class comment); logs what is missing.
    void Snap();
    // The screen point in MainCanvas's space, or (0, 0) when there is no canvas to convert into.
    platform::Vector2 CanvasPoint(const platform::Vector2& screen) const;

private:
    void MoveTo(const platform::Vector2& target);

    bool m_IsDrag = false;
    bool once = true;
    platform::Ref<platform::RectTransform> rectTrn;
    platform::Vector2 startDragOffset;
    platform::Ref<UIRootHelper> m_Root;
};
