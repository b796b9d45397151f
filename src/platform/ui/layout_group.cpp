/*
 * Sizes and places UI children in rows, columns and grids, and sizes rectangles to their content.
 * Setters and enable or disable calls mark a layout root as dirty; a frame hook later rebuilds
 * each marked root once. A rebuild fits sizes from the leaves up, arranges groups from the root
 * down, then fits again. Groups learn what a child wants through ChildSizes, which calls Measure
 * on nested groups, and write the result with Place. The dirty roots and the watched groups live
 * in one shared record that starts afresh when the current world changes.
 */
#include "platform/ui/layout_group.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/core/rect_transform.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/reflect/type_builder.h"
#include "platform/ui/layout_element.h"

namespace platform {
namespace {

// The rebuild state shared by all layout components, tied to one world at a time.
struct Rebuilds {
    std::vector<Ref<RectTransform>> dirty;
    // Enabled groups, watched for children coming and going.
    std::vector<Ref<LayoutGroup>> groups;
    // Used only for comparison. An address alone is not enough, since a new world may be allocated
    // where the old one was, hence the token.
    World* world = nullptr;
    // The frame hook's closure owns the token, so this expires once the hook is destroyed, which
    // shows that a new hook is needed.
    std::weak_ptr<void> token;
    // Counts rebuilt roots, including those rebuilt by a direct call to
    // ForceRebuildLayoutImmediate.
    int count = 0;
};
Rebuilds& R() {
    static Rebuilds r;
    return r;
}

// Only an active group or fitter makes an object part of a layout chain; a LayoutElement alone
// does not.
bool HasLayout(const SceneObject& o) {
    auto* g = o.GetComponent<LayoutGroup>();
    auto* f = o.GetComponent<ContentSizeFitter>();
    return (g && g->isActiveAndEnabled()) || (f && f->isActiveAndEnabled());
}

void FitPass(Transform& t) {
    if (!t.sceneObject().activeSelf()) return;
    // Children come first, because a fitter measures its content and needs nested fitters to have
    // settled their sizes already. The walk also passes through objects without any layout
    // component.
    for (Transform* c : t.children()) FitPass(*c);
    if (auto* f = t.sceneObject().GetComponent<ContentSizeFitter>(); f && f->isActiveAndEnabled()) f->Fit();
}

// Runs parent first, the reverse of FitPass: a nested group divides up the rectangle that its
// parent has just given it.
void ArrangePass(Transform& t) {
    if (!t.sceneObject().activeSelf()) return;
    if (auto* g = t.sceneObject().GetComponent<LayoutGroup>(); g && g->isActiveAndEnabled()) {
        g->Arrange();
        // Recorded right after placing, so that ChildrenChanged compares against exactly what this
        // arrangement saw.
        g->RememberChildren();
    }
    for (Transform* c : t.children()) ArrangePass(*c);
}

float Axis(const Vector2& v, int axis) {
    return axis == 0 ? v.x : v.y;
}

}  // namespace

// ---- LayoutRebuilder ------------------------------------------------------------------------------------

void LayoutRebuilder::MarkLayoutForRebuild(RectTransform* rect) {
    // Callers pass the result of a dynamic_cast, so an object with a plain transform arrives here
    // as null and is ignored.
    if (!rect) return;
    // The top-most of the layout components that enclose each other decides.
    Transform* top = rect;
    // The climb ends at the first ancestor without active layout. If A and B are groups and A
    // holds B holds C, marking C selects A; with a plain panel between A and B it selects B. The
    // rectangle itself needs no layout component.
    for (Transform* t = rect->parent(); t && HasLayout(t->sceneObject()); t = t->parent()) top = t;
    auto* root = dynamic_cast<RectTransform*>(top);
    if (!root) return;
    Rebuilds& r = R();
    World* world = World::CurrentOrNull();
    // True for the first mark in a world, or when the earlier hook is gone. Without a current
    // world the mark is still queued, but no hook is added.
    if (world && (r.world != world || r.token.expired())) {
        // Entries left from the previous world must not be rebuilt or watched in the new one.
        r.dirty.clear();
        r.groups.clear();
        // A shared pointer to null still has a reference count, and the count is all that is
        // needed here. After this block only the copy inside the hook keeps it alive.
        auto token = std::shared_ptr<void>(nullptr, [](void*) {});
        r.world = world;
        r.token = token;
        world->AddFrameHook(FramePhase::PostLateUpdate, [token] { LayoutRebuilder::RebuildDirty(); });
    }
    // Several setters called in one frame on the same layout thus cost one rebuild: changing
    // padding and then spacing queues the root once.
    for (const auto& d : r.dirty)
        if (d.Get() == root) return;
    r.dirty.push_back(Ref<RectTransform>(root));
}

// Works on the given rectangle and what lies below it, without climbing to the layout root. It
// leaves the dirty list alone, so a root that is also marked there is rebuilt again by the frame
// hook.
void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* rect) {
    if (!rect) return;
    ++R().count;
    FitPass(*rect);
    ArrangePass(*rect);
    FitPass(*rect);  // sizes a group gave its children feed the fitters below them
}

void LayoutRebuilder::RebuildDirty() {
    // Children added, removed, reordered, switched on or off since a group last placed them: no setter
    // of the group saw that, so compare.
    auto& groups = R().groups;
    // Removing destroyed groups first is what allows the next loop to use each reference without a
    // null check.
    groups.erase(
        std::remove_if(groups.begin(), groups.end(), [](const Ref<LayoutGroup>& g) { return !g.Get(); }),
        groups.end());
    // Iterates over a copy because MarkLayoutForRebuild can clear the shared list when it meets a
    // new world.
    for (auto watched = groups; const auto& g : watched)
        if (g->ChildrenChanged()) MarkLayoutForRebuild(dynamic_cast<RectTransform*>(&g->transform()));
    // The list is taken out before rebuilding, so a mark made during a rebuild goes into a new
    // list for the next run and does not disturb this loop. The clear is needed because a
    // moved-from vector has no guaranteed content.
    auto dirty = std::move(R().dirty);
    R().dirty.clear();
    for (const auto& d : dirty)
        if (RectTransform* rt = d.Get()) ForceRebuildLayoutImmediate(rt);
}

int LayoutRebuilder::rebuildCount() {
    return R().count;
}

// ---- LayoutElement --------------------------------------------------------------------------------------

LayoutElement& LayoutElement::operator=(const LayoutElement& o) {
    // The fields are copied directly and not through the setters, so the assignment itself
    // requests no rebuild.
    Behaviour::operator=(o);
    m_Ignore = o.m_Ignore;
    m_MinWidth = o.m_MinWidth, m_MinHeight = o.m_MinHeight;
    m_PreferredWidth = o.m_PreferredWidth, m_PreferredHeight = o.m_PreferredHeight;
    m_FlexibleWidth = o.m_FlexibleWidth, m_FlexibleHeight = o.m_FlexibleHeight;
    return *this;
}
// Starts from the element's own rectangle and not its parent's, because a fitter on the same
// object also reads these sizes. The climb reaches the enclosing groups from there.
void LayoutElement::Changed() {
    LayoutRebuilder::MarkLayoutForRebuild(dynamic_cast<RectTransform*>(&transform()));
}
// Like the setters below, this stores the value before marking and requests a rebuild even when
// the value stays the same.
void LayoutElement::SetIgnoreLayout(bool v) {
    m_Ignore = v, Changed();
}
void LayoutElement::SetMinWidth(float v) {
    m_MinWidth = v, Changed();
}
void LayoutElement::SetMinHeight(float v) {
    m_MinHeight = v, Changed();
}
void LayoutElement::SetPreferredWidth(float v) {
    m_PreferredWidth = v, Changed();
}
void LayoutElement::SetPreferredHeight(float v) {
    m_PreferredHeight = v, Changed();
}
void LayoutElement::SetFlexibleWidth(float v) {
    m_FlexibleWidth = v, Changed();
}
void LayoutElement::SetFlexibleHeight(float v) {
    m_FlexibleHeight = v, Changed();
}
void LayoutElement::OnEnable() {
    Changed();
}
void LayoutElement::OnDisable() {
    // The enclosing group has to be laid out again without this element's sizes, or with a child
    // that was ignored until now.
    Changed();
}

// ---- LayoutGroup ----------------------------------------------------------------------------------------

LayoutGroup& LayoutGroup::operator=(const LayoutGroup& o) {
    // m_Placed is not copied, since it records the children of this object and not those of the
    // source.
    Behaviour::operator=(o);
    m_Padding = o.m_Padding;
    m_ChildAlignment = o.m_ChildAlignment;
    return *this;
}
void LayoutGroup::SetDirty() {
    LayoutRebuilder::MarkLayoutForRebuild(dynamic_cast<RectTransform*>(&transform()));
}
void LayoutGroup::SetPadding(const RectOffset& p) {
    m_Padding = p, SetDirty();
}
void LayoutGroup::SetChildAlignment(TextAnchor a) {
    m_ChildAlignment = a, SetDirty();
}
void LayoutGroup::OnEnable() {
    SetDirty();  // first: it may start the rebuilds of a new world, which forgets the old world's groups
    R().groups.emplace_back(this);
}
void LayoutGroup::OnDisable() {
    SetDirty();
    auto& groups = R().groups;
    // Sweeps out references to destroyed groups along with this one.
    groups.erase(std::remove_if(groups.begin(), groups.end(),
                                [this](const Ref<LayoutGroup>& g) { return !g.Get() || g.Get() == this; }),
                 groups.end());
}

// Records every active child, including those Children() skips. ChildrenChanged must use the same
// filter; if the two differed, the group would look changed on every frame.
void LayoutGroup::RememberChildren() {
    m_Placed.clear();
    for (Transform* c : transform().children())
        if (c->sceneObject().activeSelf()) m_Placed.emplace_back(c);
}

// Compares in order, so a swap counts as a change. After placing A, B, C, switching B off shows up
// as C in second place, and switching C off shows up in the final count. A group that has never
// been arranged counts as changed as soon as it has an active child.
bool LayoutGroup::ChildrenChanged() const {
    std::size_t i = 0;
    for (Transform* c : transform().children()) {
        if (!c->sceneObject().activeSelf()) continue;
        if (i == m_Placed.size() || m_Placed[i].Get() != c) return true;
        ++i;
    }
    return i != m_Placed.size();
}

// The children that take part in the layout, in hierarchy order. Plain transforms and inactive
// objects are left out, and so are those with an enabled element set to ignore; a disabled
// element's ignore flag has no effect.
std::vector<RectTransform*> LayoutGroup::Children() const {
    std::vector<RectTransform*> out;
    for (Transform* c : transform().children()) {
        auto* rt = dynamic_cast<RectTransform*>(c);
        if (!rt || !c->sceneObject().activeSelf()) continue;
        auto* e = c->sceneObject().GetComponent<LayoutElement>();
        if (e && e->enabled() && e->ignoreLayout()) continue;
        out.push_back(rt);
    }
    return out;
}

// What a child asks for along one axis. An uncontrolled child asks for exactly its present size. A
// controlled one starts from its own group's measurement, over which its LayoutElement lays each
// value that is not negative.
LayoutSizes LayoutGroup::ChildSizes(RectTransform& child, int axis, bool controlled) {
    if (!controlled) {
        const float s = Axis(child.rect().size(), axis);
        return {s, s, 0};
    }
    LayoutSizes sizes;
    if (auto* g = child.sceneObject().GetComponent<LayoutGroup>(); g && g->enabled())
        sizes = g->Measure(axis);
    if (auto* e = child.sceneObject().GetComponent<LayoutElement>(); e && e->enabled()) {
        const float mn = axis == 0 ? e->minWidth() : e->minHeight();
        const float pr = axis == 0 ? e->preferredWidth() : e->preferredHeight();
        const float fl = axis == 0 ? e->flexibleWidth() : e->flexibleHeight();
        if (mn >= 0) sizes.min = mn;
        if (pr >= 0) sizes.preferred = pr;
        if (fl >= 0) sizes.flexible = fl;
    }
    // Keeps preferred at or above min, which the clamp and the interpolation in Arrange rely on. A
    // group measuring 50 and 120 with an element minimum of 150 ends up with 150 for both.
    sizes.preferred = std::max(sizes.preferred, sizes.min);
    return sizes;
}

// Where a block of the given size starts, counted from the left or top edge. A block larger than
// the room gives a negative remainder, so a centred one sticks out equally on both sides of the
// padded area.
float LayoutGroup::AlignedStart(int axis, float size) const {
    const auto* rt = dynamic_cast<const RectTransform*>(&transform());
    const float total = rt ? Axis(rt->rect().size(), axis) : 0.0f;
    const int a = static_cast<int>(m_ChildAlignment);
    // The alignment number is read as row times three plus column, each step being half of the
    // free room. Number 4 is the centre: with a width of 200, padding of 10 on each side and a
    // block of 80, the start is 10 + (180 - 80) * 0.5 = 60.
    const float fraction = axis == 0 ? (a % 3) * 0.5f : (a / 3) * 0.5f;
    const float before = axis == 0 ? m_Padding.left : m_Padding.top;
    const float room =
        total - (axis == 0 ? m_Padding.left + m_Padding.right : m_Padding.top + m_Padding.bottom);
    return before + (room - size) * fraction;
}

// Changes one axis only: the values of the other are read first and written back as they were.
// Both anchors go to one edge, so the size delta becomes the actual size.
void LayoutGroup::Place(RectTransform& child, int axis, float pos, float size) {
    // From the parent's left edge (x) or top edge (y).
    Vector2 amin = child.anchorMin(), amax = child.anchorMax(), ap = child.anchoredPosition(),
            sd = child.sizeDelta();
    const Vector2 pivot = child.pivot();
    if (axis == 0) {
        amin.x = amax.x = 0.0f;
        // The anchored position refers to the pivot and not the edge: position 10, size 100 and
        // pivot 0.5 give 60.
        ap.x = pos + size * pivot.x;
        sd.x = size;
    } else {
        amin.y = amax.y = 1.0f;
        // Positions count downwards while y grows upwards, hence the signs. Position 10, size 40
        // and pivot 0.5 give -30.
        ap.y = -pos - size * (1.0f - pivot.y);
        sd.y = size;
    }
    child.SetAnchorMin(amin);
    child.SetAnchorMax(amax);
    child.SetSizeDelta(sd);
    child.SetAnchoredPosition(ap);
}

// ---- rows and columns -----------------------------------------------------------------------------------

HorizontalOrVerticalLayoutGroup& HorizontalOrVerticalLayoutGroup::operator=(
    const HorizontalOrVerticalLayoutGroup& o) {
    LayoutGroup::operator=(o);
    m_Spacing = o.m_Spacing;
    m_ExpandW = o.m_ExpandW, m_ExpandH = o.m_ExpandH, m_ControlW = o.m_ControlW, m_ControlH = o.m_ControlH;
    return *this;
}
void HorizontalOrVerticalLayoutGroup::SetSpacing(float s) {
    m_Spacing = s, SetDirty();
}
void HorizontalOrVerticalLayoutGroup::SetChildForceExpandWidth(bool v) {
    m_ExpandW = v, SetDirty();
}
void HorizontalOrVerticalLayoutGroup::SetChildForceExpandHeight(bool v) {
    m_ExpandH = v, SetDirty();
}
void HorizontalOrVerticalLayoutGroup::SetChildControlWidth(bool v) {
    m_ControlW = v, SetDirty();
}
void HorizontalOrVerticalLayoutGroup::SetChildControlHeight(bool v) {
    m_ControlH = v, SetDirty();
}

// Adds the children up along the group's direction and takes the largest across it, without
// changing anything. Three children of preferred width 50 in a row, with spacing 10 and padding of
// 5 on each side, give 150 + 20 + 10 = 180.
LayoutSizes HorizontalOrVerticalLayoutGroup::Measure(int axis) {
    // True for y in a column and for x in a row.
    const bool along = (axis == 1) == m_Vertical;
    const bool control = axis == 0 ? m_ControlW : m_ControlH;
    const bool expand = axis == 0 ? m_ExpandW : m_ExpandH;
    LayoutSizes total;
    const auto children = Children();
    for (RectTransform* c : children) {
        LayoutSizes s = ChildSizes(*c, axis, control);
        // Forced expansion gives each child a weight of at least 1, so larger weights of its own
        // still count. Arrange repeats this step and has to stay in agreement, or the shares would
        // not add up to the total.
        if (expand) s.flexible = std::max(s.flexible, 1.0f);
        if (along) {
            total.min += s.min, total.preferred += s.preferred, total.flexible += s.flexible;
        } else {
            total.min = std::max(total.min, s.min), total.preferred = std::max(total.preferred, s.preferred);
            total.flexible = std::max(total.flexible, s.flexible);
        }
    }
    const float pad = axis == 0 ? m_Padding.left + m_Padding.right : m_Padding.top + m_Padding.bottom;
    // The test for more than one child also prevents the unsigned size minus one from wrapping
    // round when there are none.
    const float gaps =
        along && children.size() > 1 ? m_Spacing * static_cast<float>(children.size() - 1) : 0.0f;
    total.min += pad + gaps;
    total.preferred += pad + gaps;
    return total;
}

void HorizontalOrVerticalLayoutGroup::Arrange() {
    auto* self = dynamic_cast<RectTransform*>(&transform());
    if (!self) return;
    const auto children = Children();
    // Width is settled before height, so a nested grid can measure its height from the width it
    // has just been given.
    for (int axis = 0; axis < 2; ++axis) {
        const bool along = (axis == 1) == m_Vertical;
        const bool control = axis == 0 ? m_ControlW : m_ControlH;
        const bool expand = axis == 0 ? m_ExpandW : m_ExpandH;
        const float pad = axis == 0 ? m_Padding.left + m_Padding.right : m_Padding.top + m_Padding.bottom;
        const float room = Axis(self->rect().size(), axis) - pad;
        if (!along) {
            for (RectTransform* c : children) {
                const LayoutSizes s = ChildSizes(*c, axis, control);
                const float flexible = expand ? std::max(s.flexible, 1.0f) : s.flexible;
                // A controlled child with a flexible weight fills the room, and any other stops at
                // its preferred size; neither goes below its minimum. With minimum 20 and
                // preferred 60, a room of 100 gives 100 or 60, and a room of 10 gives 20 in both
                // cases.
                const float size =
                    control ? std::clamp(room, s.min, flexible > 0 ? std::max(room, s.min) : s.preferred)
                            : Axis(c->rect().size(), axis);
                Place(*c, axis, AlignedStart(axis, size), size);
            }
            continue;
        }
        const LayoutSizes total = Measure(axis);
        // Measure includes the padding, which room has already lost, so it is taken off here. The
        // gaps stay in both totals.
        const float minTotal = total.min - pad, prefTotal = total.preferred - pad;
        // How far children grow from minimum to preferred. Totals of 100 and 200 in a room of 150
        // give 0.5, so a child with 40 and 80 gets 60. Below the minimum total it stays at 0 and
        // the children overflow; equal totals give 1 without a division by zero.
        const float interp =
            prefTotal > minTotal ? std::clamp((room - minTotal) / (prefTotal - minTotal), 0.0f, 1.0f) : 1.0f;
        const float extra = std::max(room - prefTotal, 0.0f);
        // The children start at the padding when flexible ones absorb the spare room or when none
        // is left over. Otherwise the whole block is aligned.
        float pos = total.flexible > 0 || room <= prefTotal ? (axis == 0 ? m_Padding.left : m_Padding.top)
                                                            : AlignedStart(axis, prefTotal);
        for (RectTransform* c : children) {
            LayoutSizes s = ChildSizes(*c, axis, control);
            if (expand) s.flexible = std::max(s.flexible, 1.0f);
            float size = s.min + (s.preferred - s.min) * interp;
            // Spare room is shared by weight: 90 units over weights 1 and 2 become 30 and 60.
            if (total.flexible > 0) size += extra * s.flexible / total.flexible;
            if (control) {
                Place(*c, axis, pos, size);
            } else {
                // An uncontrolled child keeps its own size at the start of its slot. The position
                // still advances by the slot, so forced expansion spreads such children apart
                // without stretching them.
                const float own = Axis(c->rect().size(), axis);
                Place(*c, axis, pos, own);
            }
            pos += size + m_Spacing;
        }
    }
}

// ---- grid -----------------------------------------------------------------------------------------------

GridLayoutGroup& GridLayoutGroup::operator=(const GridLayoutGroup& o) {
    LayoutGroup::operator=(o);
    m_CellSize = o.m_CellSize, m_Spacing = o.m_Spacing, m_Constraint = o.m_Constraint;
    m_ConstraintCount = o.m_ConstraintCount;
    return *this;
}
void GridLayoutGroup::SetCellSize(const Vector2& v) {
    m_CellSize = v, SetDirty();
}
void GridLayoutGroup::SetSpacing(const Vector2& v) {
    m_Spacing = v, SetDirty();
}
void GridLayoutGroup::SetConstraint(Constraint c) {
    m_Constraint = c, SetDirty();
}
void GridLayoutGroup::SetConstraintCount(int n) {
    // At least 1, because Columns divides by this count.
    m_ConstraintCount = std::max(n, 1), SetDirty();
}

int GridLayoutGroup::Columns(int count) const {
    // Even an empty grid reports one column, so callers can divide by the result.
    if (count <= 0) return 1;
    // May exceed the number of children; the block aligned in Arrange then includes the empty
    // columns.
    if (m_Constraint == Constraint::FixedColumnCount) return m_ConstraintCount;
    // Division rounded up: 7 children in 3 rows need 3 columns.
    if (m_Constraint == Constraint::FixedRowCount) return (count + m_ConstraintCount - 1) / m_ConstraintCount;
    const auto* rt = dynamic_cast<const RectTransform*>(&transform());
    const float width = rt ? rt->rect().width - m_Padding.left - m_Padding.right : 0.0f;
    // One gap is added to the width because n cells have only n - 1 gaps between them. A width of
    // 320 with cells of 100 and gaps of 10 gives 330 / 110 = 3; the small addition keeps rounding
    // from losing a column that just fits.
    const int fit =
        static_cast<int>(std::floor((width + m_Spacing.x + 0.001f) / (m_CellSize.x + m_Spacing.x)));
    // The early return above guarantees a count of at least 1, so the bounds are in order.
    return std::clamp(fit, 1, count);
}

LayoutSizes GridLayoutGroup::Measure(int axis) {
    const int n = static_cast<int>(Children().size());
    // The width of a flexible grid is what is being asked for here, so it cannot decide the
    // columns; a roughly square grid is assumed instead, with 3 columns for 7 children. The height
    // uses the columns that fit the current width, so the width must be set first.
    const int cols = axis == 0 && m_Constraint == Constraint::Flexible
                         ? std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n)))))
                         : Columns(n);
    const int cells = axis == 0 ? cols : (n + cols - 1) / std::max(cols, 1);
    const float cell = axis == 0 ? m_CellSize.x : m_CellSize.y;
    const float gap = axis == 0 ? m_Spacing.x : m_Spacing.y;
    const float pad = axis == 0 ? m_Padding.left + m_Padding.right : m_Padding.top + m_Padding.bottom;
    const float size = pad + cells * cell + std::max(cells - 1, 0) * gap;
    // The minimum width is a single cell, whatever the constraint, while the height cannot shrink
    // below all its rows.
    return {axis == 0 ? pad + cell : size, size, 0};
}

void GridLayoutGroup::Arrange() {
    const auto children = Children();
    const int n = static_cast<int>(children.size());
    const int cols = Columns(n);
    const int rows = (n + cols - 1) / std::max(cols, 1);
    const float blockW = cols * m_CellSize.x + std::max(cols - 1, 0) * m_Spacing.x;
    const float blockH = rows * m_CellSize.y + std::max(rows - 1, 0) * m_Spacing.y;
    // The grid is aligned as one block, so an incomplete last row begins at the block's left edge
    // and is not centred by itself.
    const float x0 = AlignedStart(0, blockW), y0 = AlignedStart(1, blockH);
    for (int i = 0; i < n; ++i) {
        // Fills row by row: with 3 columns, child 4 goes to column 1 of row 1, counting from 0.
        const int col = i % cols, row = i / cols;
        // Each child gets the full cell size on both axes; the sizes in its LayoutElement are not
        // consulted.
        Place(*children[static_cast<std::size_t>(i)], 0, x0 + col * (m_CellSize.x + m_Spacing.x),
              m_CellSize.x);
        Place(*children[static_cast<std::size_t>(i)], 1, y0 + row * (m_CellSize.y + m_Spacing.y),
              m_CellSize.y);
    }
}

// ---- fitter ---------------------------------------------------------------------------------------------

ContentSizeFitter& ContentSizeFitter::operator=(const ContentSizeFitter& o) {
    Behaviour::operator=(o);
    m_H = o.m_H, m_V = o.m_V;
    return *this;
}
void ContentSizeFitter::SetHorizontalFit(FitMode m) {
    m_H = m;
    LayoutRebuilder::MarkLayoutForRebuild(dynamic_cast<RectTransform*>(&transform()));
}
void ContentSizeFitter::SetVerticalFit(FitMode m) {
    m_V = m;
    LayoutRebuilder::MarkLayoutForRebuild(dynamic_cast<RectTransform*>(&transform()));
}
void ContentSizeFitter::OnEnable() {
    LayoutRebuilder::MarkLayoutForRebuild(dynamic_cast<RectTransform*>(&transform()));
}

// Applies the measured size to the object's own rectangle, leaving an unconstrained axis as it is.
// Horizontal comes first, because the row count of a flexible grid follows from its width.
void ContentSizeFitter::Fit() {
    auto* rt = dynamic_cast<RectTransform*>(&transform());
    if (!rt) return;
    auto* group = sceneObject().GetComponent<LayoutGroup>();
    for (int axis = 0; axis < 2; ++axis) {
        const FitMode mode = axis == 0 ? m_H : m_V;
        if (mode == FitMode::Unconstrained) continue;
        // An enabled group on the same object decides alone. Without one, the object is measured
        // as a controlled child, which brings in the sizes of its own LayoutElement.
        const LayoutSizes s =
            group && group->enabled() ? group->Measure(axis) : LayoutGroup::ChildSizes(*rt, axis, true);
        rt->SetSizeWithCurrentAnchors(
            axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical,
            mode == FitMode::MinSize ? s.min : s.preferred);
    }
}

}  // namespace platform

void RegisterLayoutGroupTypes() {
    using namespace platform;
    // RectOffset is a plain value with open fields: changing a field on a copy marks nothing, and
    // the layout reacts once the whole value goes back through SetPadding.
    Register<RectOffset>("RectOffset")
        .Constructor<>()
        .Field("left", &RectOffset::left)
        .Field("right", &RectOffset::right)
        .Field("top", &RectOffset::top)
        .Field("bottom", &RectOffset::bottom);
    Register<LayoutElement>("LayoutElement")
        .Base<Behaviour>()
        .Doc("Minimum, preferred and flexible sizes of one child for its layout group.")
        .Property("ignoreLayout", &LayoutElement::ignoreLayout, &LayoutElement::SetIgnoreLayout)
        .Serialized()
        .Property("minWidth", &LayoutElement::minWidth, &LayoutElement::SetMinWidth)
        .Serialized()
        .Property("minHeight", &LayoutElement::minHeight, &LayoutElement::SetMinHeight)
        .Serialized()
        .Property("preferredWidth", &LayoutElement::preferredWidth, &LayoutElement::SetPreferredWidth)
        .Serialized()
        .Property("preferredHeight", &LayoutElement::preferredHeight, &LayoutElement::SetPreferredHeight)
        .Serialized()
        .Property("flexibleWidth", &LayoutElement::flexibleWidth, &LayoutElement::SetFlexibleWidth)
        .Serialized()
        .Property("flexibleHeight", &LayoutElement::flexibleHeight, &LayoutElement::SetFlexibleHeight)
        .Serialized();
    // The shared bases are registered without a factory, leaving the row, column and grid types to
    // be created.
    Register<LayoutGroup>("LayoutGroup")
        .Base<Behaviour>()
        .NoFactory()
        .Property("padding", &LayoutGroup::padding, &LayoutGroup::SetPadding)
        .Property("childAlignment", &LayoutGroup::childAlignment, &LayoutGroup::SetChildAlignment)
        .Serialized();
    Register<HorizontalOrVerticalLayoutGroup>("HorizontalOrVerticalLayoutGroup")
        .Base<LayoutGroup>()
        .NoFactory()
        .Property("spacing", &HorizontalOrVerticalLayoutGroup::spacing,
                  &HorizontalOrVerticalLayoutGroup::SetSpacing)
        .Serialized()
        .Property("childForceExpandWidth", &HorizontalOrVerticalLayoutGroup::childForceExpandWidth,
                  &HorizontalOrVerticalLayoutGroup::SetChildForceExpandWidth)
        .Serialized()
        .Property("childForceExpandHeight", &HorizontalOrVerticalLayoutGroup::childForceExpandHeight,
                  &HorizontalOrVerticalLayoutGroup::SetChildForceExpandHeight)
        .Serialized()
        .Property("childControlWidth", &HorizontalOrVerticalLayoutGroup::childControlWidth,
                  &HorizontalOrVerticalLayoutGroup::SetChildControlWidth)
        .Serialized()
        .Property("childControlHeight", &HorizontalOrVerticalLayoutGroup::childControlHeight,
                  &HorizontalOrVerticalLayoutGroup::SetChildControlHeight)
        .Serialized();
    Register<HorizontalLayoutGroup>("HorizontalLayoutGroup")
        .Base<HorizontalOrVerticalLayoutGroup>()
        .Doc("Children in a row.");
    Register<VerticalLayoutGroup>("VerticalLayoutGroup")
        .Base<HorizontalOrVerticalLayoutGroup>()
        .Doc("Children in a column.");
    Register<GridLayoutGroup>("GridLayoutGroup")
        .Base<LayoutGroup>()
        .Doc("Children in a grid of equal cells.")
        .Enum<GridLayoutGroup::Constraint>("Constraint",
                                           {{"Flexible", 0}, {"FixedColumnCount", 1}, {"FixedRowCount", 2}})
        .Property("cellSize", &GridLayoutGroup::cellSize, &GridLayoutGroup::SetCellSize)
        .Serialized()
        .Property("spacing", &GridLayoutGroup::spacing, &GridLayoutGroup::SetSpacing)
        .Serialized()
        .Property("constraint", &GridLayoutGroup::constraint, &GridLayoutGroup::SetConstraint)
        .Serialized()
        .Property("constraintCount", &GridLayoutGroup::constraintCount, &GridLayoutGroup::SetConstraintCount)
        .Serialized();
    Register<ContentSizeFitter>("ContentSizeFitter")
        .Base<Behaviour>()
        .Doc("Sizes its rectangle to its layout's minimum or preferred size.")
        .Enum<ContentSizeFitter::FitMode>("FitMode",
                                          {{"Unconstrained", 0}, {"MinSize", 1}, {"PreferredSize", 2}})
        .Property("horizontalFit", &ContentSizeFitter::horizontalFit, &ContentSizeFitter::SetHorizontalFit)
        .Serialized()
        .Property("verticalFit", &ContentSizeFitter::verticalFit, &ContentSizeFitter::SetVerticalFit)
        .Serialized();
    // Offers the deferred and the immediate rebuild by name; RebuildDirty is left to the frame
    // hook.
    Register<LayoutRebuilder>("LayoutRebuilder")
        .Static()
        .StaticMethod("MarkLayoutForRebuild", &LayoutRebuilder::MarkLayoutForRebuild, {"rect"})
        .StaticMethod("ForceRebuildLayoutImmediate", &LayoutRebuilder::ForceRebuildLayoutImmediate, {"rect"});
}
