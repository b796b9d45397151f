#pragma once
// Transform of a UI element: a rectangle placed by anchors inside its parent's rectangle.
//
// The anchors are fractions of the parent rectangle; the pivot is a fraction of this rectangle;
// anchoredPosition is the pivot's offset from the anchor reference point (the point of the anchor box at the
// pivot's fractions); the size is the anchor box's size plus sizeDelta. localPosition's x and y follow from
// these (and move when the parent rectangle changes); under a parent without a rectangle they equal
// anchoredPosition.
#include <array>

#include "platform/core/transform.h"
#include "platform/math/rect.h"
#include "platform/math/vector2.h"

namespace platform {

class RectTransform : public Transform {
public:
    enum class Axis { Horizontal = 0, Vertical = 1 };

    RectTransform() = default;

    Vector2 anchorMin() const { return m_AnchorMin; }
    void SetAnchorMin(const Vector2& v) { m_AnchorMin = v; }
    Vector2 anchorMax() const { return m_AnchorMax; }
    void SetAnchorMax(const Vector2& v) { m_AnchorMax = v; }
    Vector2 pivot() const { return m_Pivot; }
    void SetPivot(const Vector2& v) { m_Pivot = v; }
    Vector2 sizeDelta() const { return m_SizeDelta; }
    void SetSizeDelta(const Vector2& v) { m_SizeDelta = v; }
    Vector2 anchoredPosition() const { return m_AnchoredPosition; }
    void SetAnchoredPosition(const Vector2& v) { m_AnchoredPosition = v; }
    Vector3 anchoredPosition3D() const {
        return {m_AnchoredPosition.x, m_AnchoredPosition.y, m_LocalPosition.z};
    }
    void SetAnchoredPosition3D(const Vector3& v) {
        m_AnchoredPosition = {v.x, v.y};
        m_LocalPosition.z = v.z;
    }
    // Lower-left and upper-right corners relative to the anchors' corners.
    Vector2 offsetMin() const;
    void SetOffsetMin(const Vector2& v);
    Vector2 offsetMax() const;
    void SetOffsetMax(const Vector2& v);
    // Keeps the anchors and sets the size along one axis (around the pivot).
    void SetSizeWithCurrentAnchors(Axis axis, float size);

    // The rectangle in local space, relative to the pivot.
    Rect rect() const;
    // Bottom-left, top-left, top-right, bottom-right.
    std::array<Vector3, 4> GetLocalCorners() const;
    std::array<Vector3, 4> GetWorldCorners() const;

    Vector3 localPosition() const override;
    void SetLocalPosition(const Vector3& p) override;
    void CopyLocalFrom(const Transform& source) override;

private:
    // The parent's rectangle and this one's size, or null when the parent has no rectangle.
    const RectTransform* rectParent() const;
    Vector2 anchorReference() const;

    Vector2 m_AnchorMin{0.5f, 0.5f};
    Vector2 m_AnchorMax{0.5f, 0.5f};
    Vector2 m_Pivot{0.5f, 0.5f};
    Vector2 m_SizeDelta{100.0f, 100.0f};
    Vector2 m_AnchoredPosition;
};

}  // namespace platform
