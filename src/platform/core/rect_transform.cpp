/*
 * Derives a UI rectangle from its parent's each time it is asked, with no cached result to
 * refresh. Sizes come down the chain of rectangle parents by recursion through rect(), which ends
 * at the first parent that has none. Positions start from the anchor reference point, and the
 * setters run the same sums backwards, so sizeDelta and anchoredPosition stay the stored values.
 */
#include "platform/core/rect_transform.h"

namespace platform {

const RectTransform* RectTransform::rectParent() const {
    return dynamic_cast<const RectTransform*>(parent());
}

// The result is in the parent's local space, whose origin is the parent's pivot. With a parent 200
// wide, its pivot at 0.5 and both x anchors at 0.25, x is -100 + 200 * 0.25 = -50.
Vector2 RectTransform::anchorReference() const {
    const RectTransform* p = rectParent();
    if (!p) return {};
    Rect pr = p->rect();
    float fx = m_AnchorMin.x + (m_AnchorMax.x - m_AnchorMin.x) * m_Pivot.x;
    float fy = m_AnchorMin.y + (m_AnchorMax.y - m_AnchorMin.y) * m_Pivot.y;
    return {pr.x + pr.width * fx, pr.y + pr.height * fy};
}

Rect RectTransform::rect() const {
    Vector2 size = m_SizeDelta;
    if (const RectTransform* p = rectParent()) {
        Rect pr = p->rect();
        size.x += pr.width * (m_AnchorMax.x - m_AnchorMin.x);
        size.y += pr.height * (m_AnchorMax.y - m_AnchorMin.y);
    }
    // Placing the corner at minus pivot times size keeps the pivot at the local origin.
    return {-m_Pivot.x * size.x, -m_Pivot.y * size.y, size.x, size.y};
}

Vector2 RectTransform::offsetMin() const {
    return {m_AnchoredPosition.x - m_SizeDelta.x * m_Pivot.x,
            m_AnchoredPosition.y - m_SizeDelta.y * m_Pivot.y};
}

// Moves the lower-left corner and holds the upper-right one. With size 100, pivot 0.5 and position
// 0, setting x from -50 to -30 gives size 80 and position 10, so offsetMax stays 50.
void RectTransform::SetOffsetMin(const Vector2& v) {
    Vector2 cur = offsetMin();
    Vector2 d{v.x - cur.x, v.y - cur.y};
    m_SizeDelta = {m_SizeDelta.x - d.x, m_SizeDelta.y - d.y};
    m_AnchoredPosition = {m_AnchoredPosition.x + d.x * (1.0f - m_Pivot.x),
                          m_AnchoredPosition.y + d.y * (1.0f - m_Pivot.y)};
}

Vector2 RectTransform::offsetMax() const {
    return {m_AnchoredPosition.x + m_SizeDelta.x * (1.0f - m_Pivot.x),
            m_AnchoredPosition.y + m_SizeDelta.y * (1.0f - m_Pivot.y)};
}

void RectTransform::SetOffsetMax(const Vector2& v) {
    Vector2 cur = offsetMax();
    Vector2 d{v.x - cur.x, v.y - cur.y};
    m_SizeDelta = {m_SizeDelta.x + d.x, m_SizeDelta.y + d.y};
    m_AnchoredPosition = {m_AnchoredPosition.x + d.x * m_Pivot.x, m_AnchoredPosition.y + d.y * m_Pivot.y};
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    const int i = static_cast<int>(axis);
    float parentSize = 0.0f;
    if (const RectTransform* p = rectParent()) parentSize = p->rect().size()[i];
    // Inverts the sum in rect(): for 150 inside a parent of 200 with anchors 0 and 1, sizeDelta
    // becomes -50.
    m_SizeDelta[i] = size - parentSize * (m_AnchorMax[i] - m_AnchorMin[i]);
}

std::array<Vector3, 4> RectTransform::GetLocalCorners() const {
    Rect r = rect();
    return {Vector3(r.xMin(), r.yMin(), 0.0f), Vector3(r.xMin(), r.yMax(), 0.0f),
            Vector3(r.xMax(), r.yMax(), 0.0f), Vector3(r.xMax(), r.yMin(), 0.0f)};
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
    auto corners = GetLocalCorners();
    Matrix4x4 m = localToWorldMatrix();
    for (auto& c : corners) c = m.MultiplyPoint3x4(c);
    return corners;
}

Vector3 RectTransform::localPosition() const {
    Vector2 ref = anchorReference();
    return {ref.x + m_AnchoredPosition.x, ref.y + m_AnchoredPosition.y, m_LocalPosition.z};
}

void RectTransform::SetLocalPosition(const Vector3& p) {
    Vector2 ref = anchorReference();
    m_AnchoredPosition = {p.x - ref.x, p.y - ref.y};
    // x and y live in m_AnchoredPosition, so only z is kept here.
    m_LocalPosition = {0.0f, 0.0f, p.z};
}

void RectTransform::CopyLocalFrom(const Transform& source) {
    Transform::CopyLocalFrom(source);
    if (auto* r = dynamic_cast<const RectTransform*>(&source)) {
        m_AnchorMin = r->m_AnchorMin;
        m_AnchorMax = r->m_AnchorMax;
        m_Pivot = r->m_Pivot;
        m_SizeDelta = r->m_SizeDelta;
        m_AnchoredPosition = r->m_AnchoredPosition;
    } else {
        m_AnchoredPosition = {source.localPosition().x, source.localPosition().y};
        m_LocalPosition = {0.0f, 0.0f, source.localPosition().z};
    }
}

}  // namespace platform
