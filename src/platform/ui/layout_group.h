#pragma once
// Layout groups place their (active, not ignoring layout) children: in a row, in a column or in a grid, with
// padding, spacing and child alignment; a row or column can also size the children (control) and spread
// them over the free room (force expand). Groups and fitters marked dirty are rebuilt once per frame, after
// the late updates and before drawing (LayoutRebuilder); so are groups whose children came, went or were
// switched on or off since they last placed them.
#include <cstdint>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/core/transform.h"
#include "platform/math/vector2.h"
#include "platform/ui/text.h"

namespace platform {

class RectTransform;

struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;
};

// Sizes of one element along one axis, as the layout sees them.
struct LayoutSizes {
    float min = 0, preferred = 0, flexible = 0;
};

class LayoutGroup : public Behaviour {
public:
    RectOffset padding() const { return m_Padding; }
    void SetPadding(const RectOffset& p);
    TextAnchor childAlignment() const { return m_ChildAlignment; }
    void SetChildAlignment(TextAnchor a);

    // Sizes this group asks of its own rectangle (for a fitter or an enclosing group).
    virtual LayoutSizes Measure(int axis) = 0;
    // Places the children in the current rectangle.
    virtual void Arrange() = 0;
    // An element's sizes along an axis: its layout element and nested group, or its present size when the
    // layout does not control it.
    static LayoutSizes ChildSizes(RectTransform& child, int axis, bool controlled);

    void OnEnable() override;
    void OnDisable() override;

    // The active children as they were last placed, and whether that list has changed since (children
    // added, removed, reordered, activated or deactivated); the rebuilder rebuilds a changed group.
    void RememberChildren();
    bool ChildrenChanged() const;

protected:
    LayoutGroup& operator=(const LayoutGroup& o);
    void SetDirty();
    // Children taking part, in sibling order.
    std::vector<RectTransform*> Children() const;
    // Where a block of `size` starts inside the padded room along an axis, by the child alignment.
    float AlignedStart(int axis, float size) const;
    static void Place(RectTransform& child, int axis, float pos, float size);

    RectOffset m_Padding;
    TextAnchor m_ChildAlignment = TextAnchor::UpperLeft;

private:
    std::vector<Ref<Transform>> m_Placed;
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    float spacing() const { return m_Spacing; }
    void SetSpacing(float s);
    bool childForceExpandWidth() const { return m_ExpandW; }
    void SetChildForceExpandWidth(bool v);
    bool childForceExpandHeight() const { return m_ExpandH; }
    void SetChildForceExpandHeight(bool v);
    bool childControlWidth() const { return m_ControlW; }
    void SetChildControlWidth(bool v);
    bool childControlHeight() const { return m_ControlH; }
    void SetChildControlHeight(bool v);

    LayoutSizes Measure(int axis) override;
    void Arrange() override;

protected:
    explicit HorizontalOrVerticalLayoutGroup(bool vertical) : m_Vertical(vertical) {}
    HorizontalOrVerticalLayoutGroup& operator=(const HorizontalOrVerticalLayoutGroup& o);

private:
    bool m_Vertical;
    float m_Spacing = 0;
    bool m_ExpandW = true, m_ExpandH = true, m_ControlW = true, m_ControlH = true;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(false) {}
    HorizontalLayoutGroup& operator=(const HorizontalLayoutGroup& o) {
        HorizontalOrVerticalLayoutGroup::operator=(o);
        return *this;
    }
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(true) {}
    VerticalLayoutGroup& operator=(const VerticalLayoutGroup& o) {
        HorizontalOrVerticalLayoutGroup::operator=(o);
        return *this;
    }
};

class GridLayoutGroup : public LayoutGroup {
public:
    enum class Constraint : std::int32_t { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };
    GridLayoutGroup& operator=(const GridLayoutGroup& o);

    Vector2 cellSize() const { return m_CellSize; }
    void SetCellSize(const Vector2& v);
    Vector2 spacing() const { return m_Spacing; }
    void SetSpacing(const Vector2& v);
    Constraint constraint() const { return m_Constraint; }
    void SetConstraint(Constraint c);
    int constraintCount() const { return m_ConstraintCount; }
    void SetConstraintCount(int n);

    LayoutSizes Measure(int axis) override;
    void Arrange() override;

private:
    int Columns(int count) const;
    Vector2 m_CellSize{100, 100};
    Vector2 m_Spacing;
    Constraint m_Constraint = Constraint::Flexible;
    int m_ConstraintCount = 2;
};

// Sizes its rectangle to the layout's minimum or preferred size on each axis.
class ContentSizeFitter : public Behaviour {
public:
    enum class FitMode : std::int32_t { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };
    ContentSizeFitter& operator=(const ContentSizeFitter& o);
    FitMode horizontalFit() const { return m_H; }
    void SetHorizontalFit(FitMode m);
    FitMode verticalFit() const { return m_V; }
    void SetVerticalFit(FitMode m);
    void Fit();
    void OnEnable() override;

private:
    FitMode m_H = FitMode::Unconstrained, m_V = FitMode::Unconstrained;
};

class LayoutRebuilder {
public:
    // The layout at or above the rectangle is rebuilt before the next drawing.
    static void MarkLayoutForRebuild(RectTransform* rect);
    // Fitters first (children before parents), then groups from the top down.
    static void ForceRebuildLayoutImmediate(RectTransform* rect);
    // Rebuilds what was marked (the frame hook calls this once per frame).
    static void RebuildDirty();
    static int rebuildCount();  // rebuilds so far, for tests
};

}  // namespace platform
