/*
 * Moves a content rectangle inside a view in answer to drags, the wheel, inertia and code.
 * UpdateBounds measures both rectangles in the view's local space, and CalculateOffset compares
 * them to tell how far the content has left an edge uncovered, so bounds must be fresh before an
 * offset is asked for. The pointer handlers place the content at once; LateUpdate then springs or
 * coasts it, samples the drag speed and reports changes against the snapshot of the previous pass.
 */
#include "platform/ui/scroll_rect.h"

#include <cmath>
#include <limits>

#include "platform/core/rect_transform.h"
#include "platform/core/time.h"
#include "platform/math/mathf.h"
#include "platform/reflect/type_builder.h"
#include "platform/ui/ui_raycaster.h"

namespace platform {
namespace {

// Softens an overshoot so that it grows ever more slowly and stays below the view size, keeping
// its sign. With a view of 200, an overshoot of 100 gives (1 - 1 / 1.275) * 200, about 43.
float RubberDelta(float overStretching, float viewSize) {
    return (1.0f - 1.0f / (std::fabs(overStretching) * 0.55f / viewSize + 1.0f)) * viewSize *
           (overStretching >= 0.0f ? 1.0f : -1.0f);
}

bool Same(const Vector2& a, const Vector2& b) {
    return a == b;
}

}  // namespace

// Copies settings and references; velocity, drag state and the remembered bounds are running state
// and stay as they are in the target.
ScrollRect& ScrollRect::operator=(const ScrollRect& o) {
    Behaviour::operator=(o);
    m_Content = o.m_Content;
    m_Viewport = o.m_Viewport;
    horizontal = o.horizontal;
    vertical = o.vertical;
    movementType = o.movementType;
    elasticity = o.elasticity;
    inertia = o.inertia;
    decelerationRate = o.decelerationRate;
    scrollSensitivity = o.scrollSensitivity;
    return *this;
}

// Without a viewport the object's own rectangle serves as the view. The result is null when that
// transform is not a RectTransform, so callers check it.
RectTransform* ScrollRect::viewRect() const {
    if (RectTransform* v = m_Viewport.Get()) return v;
    return dynamic_cast<RectTransform*>(&transform());
}

void ScrollRect::UpdateBounds() {
    RectTransform* view = viewRect();
    RectTransform* content = m_Content.Get();
    if (!view) return;
    const Rect r = view->rect();
    m_ViewBounds = {{r.xMin(), r.yMin()}, {r.xMax(), r.yMax()}};
    if (!content) {
        m_ContentBounds = {};
        return;
    }
    // Going through world corners puts the content in the view's local space even when it is
    // scaled or rotated; the box around the four corners is what gets compared.
    const auto corners = content->GetWorldCorners();
    Vector2 lo{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    Vector2 hi{-lo.x, -lo.y};
    for (const Vector3& c : corners) {
        const Vector3 p = view->InverseTransformPoint(c);
        lo = Vector2::Min(lo, {p.x, p.y});
        hi = Vector2::Max(hi, {p.x, p.y});
    }
    // Content smaller than the view sits at its pivot's side, as if as large as the view.
    const Vector2 pivot = content->pivot();
    // A view 300 high with content 100 high has an excess of 200: pivot y 1 puts all of it below
    // the content, pivot 0.5 puts 100 on either side. The padded size equals the view's, which
    // leaves nothing to scroll.
    for (int axis = 0; axis < 2; ++axis) {
        const float excess = (m_ViewBounds.max[axis] - m_ViewBounds.min[axis]) - (hi[axis] - lo[axis]);
        if (excess > 0.0f) {
            lo[axis] -= excess * pivot[axis];
            hi[axis] += excess * (1.0f - pivot[axis]);
        }
    }
    m_ContentBounds = {lo, hi};
}

// Returns the correction to add after moving the content by delta so that it covers the view
// again. With the view at 0..300 and content at -200..300 in y, a delta of -50 brings the top to
// 250, so the offset is +50. Axes that do not scroll get zero, as does unrestricted movement.
Vector2 ScrollRect::CalculateOffset(const Vector2& delta) const {
    Vector2 offset;
    if (movementType == MovementType::Unrestricted) return offset;
    const Vector2 min = m_ContentBounds.min + delta, max = m_ContentBounds.max + delta;
    if (horizontal) {
        if (min.x > m_ViewBounds.min.x)
            offset.x = m_ViewBounds.min.x - min.x;
        else if (max.x < m_ViewBounds.max.x)
            offset.x = m_ViewBounds.max.x - max.x;
    }
    if (vertical) {
        if (max.y < m_ViewBounds.max.y)
            offset.y = m_ViewBounds.max.y - max.y;
        else if (min.y > m_ViewBounds.min.y)
            offset.y = m_ViewBounds.min.y - min.y;
    }
    return offset;
}

// An axis that is switched off keeps its present coordinate, whatever the caller worked out for
// it. The bounds are measured again after a move so that later offsets match the new place.
void ScrollRect::SetContentAnchoredPosition(Vector2 position) {
    RectTransform* content = m_Content.Get();
    if (!content) return;
    const Vector2 now = content->anchoredPosition();
    if (!horizontal) position.x = now.x;
    if (!vertical) position.y = now.y;
    if (!Same(position, now)) {
        content->SetAnchoredPosition(position);
        UpdateBounds();
    }
}

Vector2 ScrollRect::LocalCursor(const Vector2& screen) const {
    RectTransform* view = viewRect();
    if (!view) return screen;
    Vector2 local = m_PointerStartLocalCursor;  // a ray along the canvas plane moves nothing
    UIRaycaster::ScreenPointToLocalPoint(*view, screen, local);
    return local;
}

// Stops content that is still coasting before a drag has begun.
void ScrollRect::OnInitializePotentialDrag(const PointerEventData& eventData) {
    if (eventData.button == PointerEventData::InputButton::Left) m_Velocity = {};
}

// Records where pointer and content started; OnDrag works from this pair instead of adding up
// small steps, so rounding does not build up. The flag is set last, so a refused start also makes
// OnDrag do nothing.
void ScrollRect::OnBeginDrag(const PointerEventData& eventData) {
    if (eventData.button != PointerEventData::InputButton::Left || !isActiveAndEnabled() || !m_Content.Get())
        return;
    UpdateBounds();
    m_PointerStartLocalCursor = LocalCursor(eventData.position);
    m_ContentStartPosition = m_Content->anchoredPosition();
    m_Dragging = true;
}

void ScrollRect::OnDrag(const PointerEventData& eventData) {
    if (!m_Dragging || eventData.button != PointerEventData::InputButton::Left || !isActiveAndEnabled() ||
        !m_Content.Get())
        return;
    UpdateBounds();
    const Vector2 pointerDelta = LocalCursor(eventData.position) - m_PointerStartLocalCursor;
    Vector2 position = m_ContentStartPosition + pointerDelta;
    // The bounds describe the content where it is now, so the offset needs the displacement from
    // the present position, not from the start of the drag.
    const Vector2 offset = CalculateOffset(position - m_Content->anchoredPosition());
    position = position + offset;
    // The position has just been pulled back to the edge; this lets part of the overshoot show
    // again. Dragged 100 too far in a view of 200, the content rests about 43 past the edge.
    if (movementType == MovementType::Elastic) {
        if (offset.x != 0.0f) position.x -= RubberDelta(offset.x, m_ViewBounds.size().x);
        if (offset.y != 0.0f) position.y -= RubberDelta(offset.y, m_ViewBounds.size().y);
    }
    SetContentAnchoredPosition(position);
}

// Leaves the velocity alone, so LateUpdate can carry the movement on.
void ScrollRect::OnEndDrag(const PointerEventData& eventData) {
    if (eventData.button == PointerEventData::InputButton::Left) m_Dragging = false;
}

void ScrollRect::OnScroll(const PointerEventData& eventData) {
    if (!isActiveAndEnabled() || !m_Content.Get()) return;
    UpdateBounds();
    Vector2 delta = eventData.scrollDelta;
    delta.y *= -1.0f;  // the wheel turned up shows what is above
    // With one scrolling axis, the stronger wheel direction drives it: a scroll of (3, 1) is (3,
    // -1) after the flip and becomes (0, 3) here.
    if (vertical && !horizontal) {
        if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
        delta.x = 0.0f;
    }
    if (horizontal && !vertical) {
        if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
        delta.y = 0.0f;
    }
    Vector2 position = m_Content->anchoredPosition() + delta * scrollSensitivity;
    // Other movement types may overshoot here; for elastic content LateUpdate brings it back.
    if (movementType == MovementType::Clamped)
        position = position + CalculateOffset(position - m_Content->anchoredPosition());
    SetContentAnchoredPosition(position);
}

void ScrollRect::LateUpdate() {
    RectTransform* content = m_Content.Get();
    if (!content) return;
    UpdateBounds();
    // Unscaled time keeps the view moving while the game's time scale is zero.
    const float dt = Time::unscaledDeltaTime();
    const Vector2 offset = CalculateOffset({});
    if (!m_Dragging && (offset != Vector2{} || m_Velocity != Vector2{}) && dt > 0.0f) {
        Vector2 position = content->anchoredPosition();
        for (int axis = 0; axis < 2; ++axis) {
            // The spring takes priority over inertia while an edge is uncovered. Its speed is kept
            // in m_Velocity between frames, so a coasting content runs into the spring without a
            // jump.
            if (movementType == MovementType::Elastic && offset[axis] != 0.0f) {
                float speed = m_Velocity[axis];
                const float smooth = elasticity > 0.0f ? elasticity : 0.0001f;
                position[axis] = Mathf::SmoothDamp(position[axis], position[axis] + offset[axis], speed,
                                                   smooth, std::numeric_limits<float>::infinity(), dt);
                if (std::fabs(speed) < 1.0f) speed = 0.0f;
                m_Velocity[axis] = speed;
            } else if (inertia) {
                // The rate is the share of speed left after one second, whatever the frame rate:
                // at 0.25, a speed of 800 falls to 400 after half a second and 200 after a full
                // one. Speeds below 1 are cut to zero so that the movement ends.
                m_Velocity[axis] *= std::pow(decelerationRate, dt);
                if (std::fabs(m_Velocity[axis]) < 1.0f) m_Velocity[axis] = 0.0f;
                position[axis] += m_Velocity[axis] * dt;
            } else {
                m_Velocity[axis] = 0.0f;
            }
        }
        if (movementType == MovementType::Clamped) {
            const Vector2 clamp = CalculateOffset(position - content->anchoredPosition());
            position = position + clamp;
        }
        SetContentAnchoredPosition(position);
    }
    // Blends the measured speed in gradually, so one uneven frame does not decide the speed at
    // release. With dt 0.02 the weight is 0.2: a velocity of 100 and a sample of 600 give 200. It
    // must run before m_PrevPosition is overwritten below.
    if (m_Dragging && inertia && dt > 0.0f) {
        const Vector2 fresh = (content->anchoredPosition() - m_PrevPosition) * (1.0f / dt);
        m_Velocity = Vector2::Lerp(m_Velocity, fresh, dt * 10.0f);
    }
    // Bounds count as well as position, so resizing the view or the content also notifies
    // listeners.
    const bool changed = !m_HasPrev || !Same(content->anchoredPosition(), m_PrevPosition) ||
                         !Same(m_ViewBounds.min, m_PrevViewBounds.min) ||
                         !Same(m_ViewBounds.max, m_PrevViewBounds.max) ||
                         !Same(m_ContentBounds.min, m_PrevContentBounds.min) ||
                         !Same(m_ContentBounds.max, m_PrevContentBounds.max);
    if (changed) {
        // The first pass after enabling stores a snapshot without an event. The snapshot is taken
        // after the listeners ran, so a position they set through this class is not reported again
        // in the next frame.
        if (m_HasPrev) m_OnValueChanged.Invoke(normalizedPosition());
        m_PrevPosition = content->anchoredPosition();
        m_PrevViewBounds = m_ViewBounds;
        m_PrevContentBounds = m_ContentBounds;
        m_HasPrev = true;
    }
}

void ScrollRect::OnEnable() {
    m_HasPrev = false;
}

void ScrollRect::OnDisable() {
    m_Dragging = false;
    m_Velocity = {};
}

// Zero means the lower or left edges meet, one the upper or right edges. View 0..300 with content
// -100..400 gives 100 / 200 = 0.5. Content no larger than the view has no range to divide by, so
// the answer is just 0 or 1.
float ScrollRect::Normalized(int axis) {
    UpdateBounds();
    const float contentSize = m_ContentBounds.size()[axis], viewSize = m_ViewBounds.size()[axis];
    if (contentSize <= viewSize) return m_ViewBounds.min[axis] > m_ContentBounds.min[axis] ? 1.0f : 0.0f;
    return (m_ViewBounds.min[axis] - m_ContentBounds.min[axis]) / (contentSize - viewSize);
}

// Reverses Normalized: with view 0..300 and content -100..400, a value of 0.25 wants the content's
// minimum at -50, a move of +50. The value is not limited to 0..1, and the content is moved
// directly, even along an axis whose scrolling is switched off.
void ScrollRect::SetNormalized(float value, int axis) {
    RectTransform* content = m_Content.Get();
    if (!content) return;
    UpdateBounds();
    const float hidden = m_ContentBounds.size()[axis] - m_ViewBounds.size()[axis];
    const float minPosition = m_ViewBounds.min[axis] - value * hidden;
    const float delta = minPosition - m_ContentBounds.min[axis];
    if (std::fabs(delta) > 0.01f) {
        Vector2 a = content->anchoredPosition();
        a[axis] += delta;
        content->SetAnchoredPosition(a);
        m_Velocity[axis] = 0.0f;
        UpdateBounds();
    }
}

Vector2 ScrollRect::normalizedPosition() {
    return {Normalized(0), Normalized(1)};
}
// The axes are set one after the other; each call measures the bounds anew, so the second sees the
// result of the first.
void ScrollRect::SetNormalizedPosition(const Vector2& value) {
    SetNormalized(value.x, 0);
    SetNormalized(value.y, 1);
}
float ScrollRect::horizontalNormalizedPosition() {
    return Normalized(0);
}
void ScrollRect::SetHorizontalNormalizedPosition(float value) {
    SetNormalized(value, 0);
}
float ScrollRect::verticalNormalizedPosition() {
    return Normalized(1);
}
void ScrollRect::SetVerticalNormalizedPosition(float value) {
    SetNormalized(value, 1);
}

}  // namespace platform

void RegisterScrollRectTypes() {
    using namespace platform;
    // Reading a normalized position through these properties measures the bounds again, so it
    // reflects the present layout rather than the last LateUpdate.
    Register<ScrollRect>("ScrollRect")
        .Base<Behaviour>()
        .Doc("A scrolling view: content moved inside the viewport by drags, the wheel and code.")
        .Enum<ScrollRect::MovementType>("MovementType", {{"Unrestricted", 0}, {"Elastic", 1}, {"Clamped", 2}})
        .Property("content", &ScrollRect::content, &ScrollRect::SetContent)
        .Serialized()
        .Property("viewport", &ScrollRect::viewport, &ScrollRect::SetViewport)
        .Serialized()
        .Field("horizontal", &ScrollRect::horizontal)
        .Field("vertical", &ScrollRect::vertical)
        .Field("movementType", &ScrollRect::movementType)
        .Field("elasticity", &ScrollRect::elasticity)
        .Field("inertia", &ScrollRect::inertia)
        .Field("decelerationRate", &ScrollRect::decelerationRate)
        .Field("scrollSensitivity", &ScrollRect::scrollSensitivity)
        .Property("velocity", &ScrollRect::velocity, &ScrollRect::SetVelocity)
        .Property("normalizedPosition", &ScrollRect::normalizedPosition, &ScrollRect::SetNormalizedPosition)
        .Property("horizontalNormalizedPosition", &ScrollRect::horizontalNormalizedPosition,
                  &ScrollRect::SetHorizontalNormalizedPosition)
        .Property("verticalNormalizedPosition", &ScrollRect::verticalNormalizedPosition,
                  &ScrollRect::SetVerticalNormalizedPosition)
        .Property("onValueChanged", &ScrollRect::onValueChanged)
        .Method("StopMovement", &ScrollRect::StopMovement);
}
