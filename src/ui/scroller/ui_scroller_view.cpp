/*
 * Keeps a scroll rect filled with the lines its viewport meets, drawn from pools of reused
 * objects. ReloadData stores the item count, _Resize turns it into running line offsets and a
 * container length, and _ResetVisibleCellViews searches those offsets for the range to show,
 * recycling lines outside it and adding missing ones. Scrolling enters through
 * _ScrollRectValueChanged, which updates _scrollPosition and redoes the range if it changed. Two
 * padders stand in for absent lines. Jumps and snaps move the same position through
 * _TweenPosition. Awake has to come first, since it builds the container, group and padders.
 */
#include "ui/scroller/ui_scroller_view.h"

#include <algorithm>
#include <cmath>

#include "lua/lua_behaviour.h"
#include "platform/core/object.h"
#include "platform/core/rect_transform.h"
#include "platform/core/scene_object.h"
#include "platform/core/time.h"
#include "platform/reflect/type_builder.h"
#include "platform/ui/layout_element.h"
#include "platform/ui/scroll_rect.h"
#include "shell/logger.h"
#include "ui/scroller/ui_scroller_line.h"

using namespace platform;

namespace {
constexpr const char* kNoPrefab = "UIScrollView::_GetDataView not found DataView Prefab.";

RectTransform* NewRect(const char* name, Transform* parent) {
    return static_cast<RectTransform*>(&SceneObject::CreateObject(name, parent, true)->transform());
}

// Length along the scroll axis. A missing transform counts as 0, so the size getters can be called
// before Awake has set the references.
float Extent(const RectTransform* rt, bool vertical) {
    if (!rt) return 0.0f;
    const Rect r = rt->rect();
    return vertical ? r.height : r.width;
}
}  // namespace

// Copies settings and leaves the rest with the target: callbacks, pools, item count and position.
// The watch, jump and line centre offsets are left out too, since Awake derives them from
// snapAnchorOffset.
UIScrollerView& UIScrollerView::operator=(const UIScrollerView& o) {
    Behaviour::operator=(o);
    scrollDirection = o.scrollDirection;
    cellPrefab = o.cellPrefab;
    cellSize = o.cellSize;
    spacing = o.spacing;
    numberOfCellPerLine = o.numberOfCellPerLine;
    padding = o.padding;
    maxVelocity = o.maxVelocity;
    snapping = o.snapping;
    snapVelocityThreshold = o.snapVelocityThreshold;
    snapAnchorOffset = o.snapAnchorOffset;
    snapTweenType = o.snapTweenType;
    snapTweenTime = o.snapTweenTime;
    snapWhileDragging = o.snapWhileDragging;
    forceSnapOnEndDrag = o.forceSnapOnEndDrag;
    interruptTweeningOnDrag = o.interruptTweeningOnDrag;
    return *this;
}

float UIScrollerView::lineSize() const {
    return vertical() ? cellSize.y : cellSize.x;
}
float UIScrollerView::lineSpacing() const {
    return vertical() ? spacing.y : spacing.x;
}
// The gap between cells inside a line runs across the scroll direction, so the axes are swapped
// compared with lineSpacing.
float UIScrollerView::cellSpacing() const {
    return vertical() ? spacing.x : spacing.y;
}
// Rounds up so that a part-filled last line counts: 10 items at 4 per line give (10 + 3) / 4 = 3.
// A per-line count below 1 is taken as 1, which keeps the division valid.
int UIScrollerView::NumberOfLines() const {
    const int per = std::max(numberOfCellPerLine, 1);
    return (_numberOfData + per - 1) / per;
}

// How far the content can travel. It is held at 0 when the content is shorter than the viewport,
// and the clamps against it rely on that, because std::clamp needs its upper bound to be no less
// than its lower.
float UIScrollerView::ScrollSize() const {
    return std::max(Extent(_container.Get(), vertical()) - Extent(_scrollRectTransform.Get(), vertical()),
                    0.0f);
}
float UIScrollerView::ScrollRectSize() const {
    return Extent(_scrollRectTransform.Get(), vertical());
}
// Runs from 0 at the start to 1 at the end in both directions, unlike the scroll rect's own
// vertical value, which is 1 at the top.
float UIScrollerView::NormalizedScrollPosition() const {
    return _scrollPosition <= 0 ? 0.0f : _scrollPosition / ScrollSize();
}

Vector2 UIScrollerView::Velocity() const {
    return _scrollRect.Get() ? _scrollRect->velocity() : Vector2{};
}
void UIScrollerView::SetVelocity(const Vector2& v) {
    if (ScrollRect* s = _scrollRect.Get()) s->SetVelocity(v);
}
float UIScrollerView::LinearVelocity() const {
    return vertical() ? Velocity().y : Velocity().x;
}
void UIScrollerView::SetLinearVelocity(float v) {
    SetVelocity(vertical() ? Vector2{0, v} : Vector2{v, 0});
}

// Takes a distance from the top or left edge and hands it to the scroll rect as a fraction. With a
// range of 400, a value of 100 becomes 0.75 when vertical, because that axis counts from the
// bottom, and 0.25 when horizontal. The live lines are not refreshed here.
void UIScrollerView::SetScrollPosition(float value) {
    const float size = ScrollSize();
    value = std::clamp(value, 0.0f, size);
    if (value == _scrollPosition) return;
    _scrollPosition = value;
    ScrollRect* s = _scrollRect.Get();
    // With no range to scroll, the division below would be by zero; the position has already been
    // clamped to 0.
    if (!s || size <= 0.0f) return;
    if (vertical())
        s->SetVerticalNormalizedPosition(1.0f - value / size);
    else
        s->SetHorizontalNormalizedPosition(value / size);
}

void UIScrollerView::Awake() {
    _scrollRect = Ref<ScrollRect>(sceneObject().GetComponent<ScrollRect>());
    // The cast gives null for a transform of another kind, and the viewport length then reads as
    // 0.
    _scrollRectTransform = Ref<RectTransform>(dynamic_cast<RectTransform*>(&transform()));
    ScrollRect* s = _scrollRect.Get();
    RectTransform* container = s ? s->content() : nullptr;
    if (!container) {
        Transform* parent = s && s->viewport() ? static_cast<Transform*>(s->viewport()) : &transform();
        container = NewRect("Container", parent);
    }
    _container = Ref<RectTransform>(container);
    HorizontalOrVerticalLayoutGroup* group =
        container->sceneObject().GetComponent<HorizontalOrVerticalLayoutGroup>();
    // A group already on the container is kept whatever its kind; the direction decides just when
    // one has to be added.
    if (!group) {
        if (vertical())
            group = container->sceneObject().AddComponent<VerticalLayoutGroup>();
        else
            group = container->sceneObject().AddComponent<HorizontalLayoutGroup>();
    }
    _layoutGroup = Ref<HorizontalOrVerticalLayoutGroup>(group);
    // The order of creation matters: _AddLineView puts lines at child index 1 or just before the
    // final child, which keeps them between the first and the last padder.
    RectTransform* first = NewRect("First Padder", container);
    RectTransform* last = NewRect("Last Padder", container);
    _firstPadder = Ref<LayoutElement>(first->sceneObject().AddComponent<LayoutElement>());
    _lastPadder = Ref<LayoutElement>(last->sceneObject().AddComponent<LayoutElement>());
    // Parked cells hang under this inactive object instead of the container, so they do not
    // disturb the child order and count that _AddLineView works with.
    RectTransform* recycled = NewRect("Recycled DataObjects", &transform());
    recycled->sceneObject().SetActive(false);
    _recycledDataObjectContainer = Ref<RectTransform>(recycled);

    if (vertical()) {
        // Pinned to the top edge with its pivot there, the container keeps its start in place and
        // grows downwards when _Resize lengthens it. The horizontal case does the same from the
        // left edge.
        container->SetAnchorMin({0, 1});
        container->SetAnchorMax({1, 1});
        container->SetPivot({0.5f, 1});
    } else {
        container->SetAnchorMin({0, 0});
        container->SetAnchorMax({0, 1});
        container->SetPivot({0, 0.5f});
    }
    container->SetLocalPosition(Vector3::zero());
    container->SetLocalRotation(Quaternion::identity());
    container->SetLocalScale(Vector3::one());
    // Offsets are measured from the anchors, so they are zeroed after the anchors are set; across
    // the scroll direction the container then matches its parent.
    container->SetOffsetMin({0, 0});
    container->SetOffsetMax({0, 0});
    if (s) {
        s->SetContent(container);
        s->horizontal = !vertical();
        s->vertical = vertical();
    }
    // _Resize reads the spacing back from the group, so this has to precede the ReloadData call
    // below.
    group->SetSpacing(lineSpacing());
    group->SetPadding(padding);
    group->SetChildAlignment(TextAnchor::UpperLeft);
    group->SetChildForceExpandWidth(true);
    group->SetChildForceExpandHeight(true);
    group->SetChildControlHeight(vertical());
    group->SetChildControlWidth(!vertical());
    // One setting drives all three: at 0.5 a snap looks at the middle of the viewport and centres
    // the line it finds there.
    snapWatchOffset = snapJumpOffset = snapLineCenterOffset = snapAnchorOffset;
    // Set before the call, because ReloadData returns early while this is false. A count given
    // before Awake was kept in _numberOfData and takes effect now, at position 0 whatever factor
    // came with it.
    _initialized = true;
    ReloadData(_numberOfData, 0);
}

// The listener captures this, so OnDisable has to take it off again with the stored id. The scroll
// rect comes from Awake, which must have run by now.
void UIScrollerView::OnEnable() {
    if (ScrollRect* s = _scrollRect.Get())
        _valueChangedListener =
            s->onValueChanged().AddListener([this](Vector2 v) { _ScrollRectValueChanged(v); });
}

void UIScrollerView::OnDisable() {
    if (ScrollRect* s = _scrollRect.Get()) s->onValueChanged().RemoveListener(_valueChangedListener);
    _valueChangedListener = 0;
}

// Turns the scroll rect's fraction back into a distance: with a range of 400, a vertical value of
// 0.75 gives (1 - 0.75) * 400 = 100.
void UIScrollerView::_ScrollRectValueChanged(const Vector2& value) {
    const float size = ScrollSize();
    const float position = std::clamp((vertical() ? 1.0f - value.y : value.x) * size, 0.0f, size);
    // The round trip through the normalized position must not drift a position this component set.
    if (std::fabs(position - _scrollPosition) > 0.01f) _scrollPosition = position;
    const float v = LinearVelocity();
    // A snap starts when a fling has slowed to the threshold but still moves. Zero velocity is
    // left out, so a position set by code while at rest does not trigger one, and both ends are
    // left out because the list already rests against an edge there. _snapJumping keeps the snap's
    // own movement from starting another.
    if (snapping && !_snapJumping && _scrollPosition > 0 && v != 0 && std::fabs(v) <= snapVelocityThreshold &&
        size > 0 && _scrollPosition / size > 0 && _scrollPosition / size < 1)
        Snap();
    _RefreshActive();
}

int UIScrollerView::GetCellViewIndexAtPosition(float position) const {
    int lo = 0, hi = _lineViewOffsetArray.size - 1;
    const float pad = vertical() ? static_cast<float>(padding.top) : static_cast<float>(padding.left);
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (_lineViewOffsetArray.buffer[mid] + pad >= position + (pad != 0 ? 1.00001f : 0.0f))
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

float UIScrollerView::GetScrollPositionForCellViewIndex(int index, ElementViewPositionEnum where) const {
    const int count = _lineViewOffsetArray.size;
    if (NumberOfLines() == 0 || count == 0) return 0;
    if (index <= 0 && where == ElementViewPositionEnum::Before) return 0;
    index = std::max(index, 0);
    const float pad = vertical() ? static_cast<float>(padding.top) : static_cast<float>(padding.left);
    // With one line there is no second-to-last one: its far edge stands in.
    if (index >= count) return _lineViewOffsetArray.buffer[std::max(count - 2, 0)];
    if (where == ElementViewPositionEnum::After) return _lineViewOffsetArray.buffer[index] + pad;
    return _lineViewOffsetArray.buffer[index - 1] + lineSpacing() + pad;
}

float UIScrollerView::GetScrollPositionForDataIndex(int dataIndex, ElementViewPositionEnum where) const {
    return GetScrollPositionForCellViewIndex(dataIndex / std::max(numberOfCellPerLine, 1), where);
}

// Rebuilds the line tables and the container length from the item count. Three lines of 100 with
// spacing 10 get sizes 100, 110, 110 and offsets 100, 210, 320, and the container becomes 320 long
// plus its padding.
void UIScrollerView::_Resize(bool keepPosition) {
    const float kept = _scrollPosition;
    _lineViewSizeArray.Clear();
    _lineViewOffsetArray.Clear();
    const float groupSpacing = _layoutGroup.Get() ? _layoutGroup->spacing() : 0.0f;
    float offset = 0;
    for (int i = 0; i < NumberOfLines(); ++i) {
        // A line after the first carries the gap in front of it, so an offset marks where the line
        // itself ends.
        const float size = lineSize() + (i > 0 ? groupSpacing : 0.0f);
        _lineViewSizeArray.Add(size);
        offset += size;
        _lineViewOffsetArray.Add(offset);
    }
    if (RectTransform* c = _container.Get()) {
        const float pads = vertical() ? padding.top + padding.bottom : padding.left + padding.right;
        c->SetSizeWithCurrentAnchors(
            vertical() ? RectTransform::Axis::Vertical : RectTransform::Axis::Horizontal, offset + pads);
    }
    _ResetVisibleCellViews();
    if (keepPosition) {
        // The setter clamps, so a kept position beyond a shortened list falls back to the new end.
        SetScrollPosition(kept);
    } else {
        SetScrollPosition(0);
    }
}

void UIScrollerView::_ResetVisibleCellViews() {
    const int start = GetCellViewIndexAtPosition(_scrollPosition - _lookAheadBefore);
    const int end = GetCellViewIndexAtPosition(_scrollPosition + ScrollRectSize() + _lookAheadAfter);
    std::vector<int> kept;
    for (int i = 0; i < _activeLineViews.size;) {
        UIScrollerLine* line = _activeLineViews.buffer[i];
        // Recycling shortens the list and moves the next line into slot i, so i advances just when
        // a line is kept.
        if (line->index < start || line->index > end) {
            _RecycleLine(line);  // removes it from the active list
        } else {
            kept.push_back(line->index);
            ++i;
        }
    }
    if (kept.empty()) {
        for (int i = start; i <= end; ++i) _AddLineView(i, ListPositionEnum::Last);
    } else if (end >= start) {
        // Counts down because each new line goes to the very front: with 4 and 5 kept and a start
        // of 2, adding 3 and then 2 leaves 2, 3, 4, 5. The active list has to stay in line order
        // for front() and back() to bound the kept range.
        for (int i = end; i >= start; --i)
            if (i < kept.front()) _AddLineView(i, ListPositionEnum::First);
        for (int i = start; i <= end; ++i)
            if (i > kept.back()) _AddLineView(i, ListPositionEnum::Last);
    }
    // Stored after the lines were added, so a refresh callback run from above still sees the
    // previous range in StartDataIndex and EndDataIndex.
    _activeLineViewsStartIndex = start;
    _activeLineViewsEndIndex = end;
    _SetPadders();
    LayoutRebuilder::MarkLayoutForRebuild(_container.Get());
}

// Scrolling inside the same range of lines ends here after two searches, with no layout rebuild.
void UIScrollerView::_RefreshActive() {
    const int start = GetCellViewIndexAtPosition(_scrollPosition - _lookAheadBefore);
    const int end = GetCellViewIndexAtPosition(_scrollPosition + ScrollRectSize() + _lookAheadAfter);
    if (start != _activeLineViewsStartIndex || end != _activeLineViewsEndIndex) _ResetVisibleCellViews();
}

// A new cell is created under the container for the moment; AddCell then moves it into its line.
// Null means that no prefab is set, and the caller leaves that cell out.
SceneObject* UIScrollerView::_GetCell() {
    if (SceneObject* cell = _recycledDataObjects.Pop()) {
        cell->SetActive(true);
        return cell;
    }
    SceneObject* prefab = cellPrefab.Get();
    if (!prefab) {
        Logger::Error(kNoPrefab);
        return nullptr;
    }
    SceneObject* cell = Object::Instantiate(*prefab, _container.Get());
    cell->transform().SetLocalPosition(Vector3::zero());
    cell->transform().SetLocalRotation(Quaternion::identity());
    cell->SetActive(true);
    return cell;
}

// Takes a line from the pool or builds one, fills it with cells, places it between the padders and
// then has the scripts fill it. With one cell per line the prefab instance is itself the line and
// its cells list stays empty; otherwise the line is a layout object holding pooled cells.
void UIScrollerView::_AddLineView(int lineIndex, ListPositionEnum listPosition) {
    if (NumberOfLines() == 0) return;
    RectTransform* container = _container.Get();
    UIScrollerLine* line = _recycledLineViews.Pop();
    if (line) {
        line->sceneObject().SetActive(true);
    } else {
        SceneObject* object = nullptr;
        if (numberOfCellPerLine <= 1) {
            SceneObject* prefab = cellPrefab.Get();
            if (!prefab) {
                Logger::Error(kNoPrefab);
                return;
            }
            object = Object::Instantiate(*prefab, container);
        } else {
            object = SceneObject::CreateObject("LineView", container, true);
            auto* rt = static_cast<RectTransform*>(&object->transform());
            HorizontalOrVerticalLayoutGroup* g = nullptr;
            if (vertical()) {
                g = object->AddComponent<HorizontalLayoutGroup>();
                rt->SetAnchorMin({0, 1});
                rt->SetAnchorMax({1, 1});
                rt->SetPivot({0.5f, 1});
            } else {
                g = object->AddComponent<VerticalLayoutGroup>();
                rt->SetAnchorMin({0, 0});
                rt->SetAnchorMax({0, 1});
                rt->SetPivot({0, 0.5f});
            }
            g->SetSpacing(cellSpacing());
            g->SetChildControlWidth(false);
            g->SetChildControlHeight(false);
            g->SetChildForceExpandWidth(false);
            g->SetChildForceExpandHeight(false);
        }
        object->transform().SetLocalPosition(Vector3::zero());
        object->transform().SetLocalRotation(Quaternion::identity());
        object->SetActive(true);
        line = object->GetComponent<UIScrollerLine>();
        if (!line) line = object->AddComponent<UIScrollerLine>();
    }
    line->index = lineIndex;
    if (numberOfCellPerLine > 1) {
        for (int k = 0; lineIndex * numberOfCellPerLine + k < _numberOfData && k < numberOfCellPerLine; ++k)
            if (SceneObject* cell = _GetCell()) line->AddCell(cell, cellSize.y, cellSize.x);
    }
    line->transform().SetParent(container, false);
    line->transform().SetLocalScale(Vector3::one());
    auto* element = line->sceneObject().GetComponent<LayoutElement>();
    if (!element) element = line->sceneObject().AddComponent<LayoutElement>();
    if (vertical())
        element->SetMinHeight(lineSize());
    else
        element->SetMinWidth(lineSize());
    if (listPosition == ListPositionEnum::Last) {
        _activeLineViews.Add(line);
        // The line is already a child of the container, so the count includes it. Index count - 2
        // puts it directly before the last padder: with two padders and one new line that is 3 - 2
        // = 1.
        line->transform().SetSiblingIndex(container->childCount() - 2);
    } else {
        _activeLineViews.AddStart(line);
        // Index 0 belongs to the first padder.
        line->transform().SetSiblingIndex(1);
    }
    // Callbacks come last, when index, parent and order are settled. This one serves a line that
    // carries a script itself and passes the line index, which equals the data index when a line
    // holds one cell.
    if (onRefreshDataView && line->sceneObject().GetComponent<LuaBehaviour>())
        onRefreshDataView(this, &line->sceneObject(), lineIndex);
    if (onRefreshDataView)
        for (std::size_t k = 0; k < line->cells.size(); ++k)
            if (SceneObject* cell = line->cells[k].Get())
                onRefreshDataView(this, cell, line->index * numberOfCellPerLine + static_cast<int>(k));
}

// Returns a line and its cells to separate pools. The line stays an inactive child of the
// container, while its cells move to the recycled container, from where any later line can take
// them.
void UIScrollerView::_RecycleLine(UIScrollerLine* line) {
    _activeLineViews.Remove(line);
    _recycledLineViews.Add(line);
    for (auto& ref : line->cells) {
        if (SceneObject* cell = ref.Get()) {
            _recycledDataObjects.Add(cell);
            cell->transform().SetParent(_recycledDataObjectContainer.Get(), false);
            cell->SetActive(false);
        }
    }
    // The cells now belong to the pool. Left in this list, they would be reported as this line's
    // when it is used again, next to the new ones that AddCell appends.
    line->cells.clear();
    line->sceneObject().SetActive(false);
    // Callers that need the index have to read it before recycling.
    line->index = 0;
}

// Gives the padders the length of the lines missing before and after the live range, so the live
// ones sit where they would in a full list.
void UIScrollerView::_SetPadders() {
    if (NumberOfLines() == 0 || _lineViewOffsetArray.size == 0) return;
    const int start = std::clamp(_activeLineViewsStartIndex, 0, _lineViewOffsetArray.size - 1);
    const int end = std::clamp(_activeLineViewsEndIndex, 0, _lineViewOffsetArray.size - 1);
    const float first = _lineViewOffsetArray.buffer[start] - _lineViewSizeArray.buffer[start];
    const float last = _lineViewOffsetArray.Last() - _lineViewOffsetArray.buffer[end];
    for (auto [padder, size] : {std::pair{_firstPadder.Get(), first}, std::pair{_lastPadder.Get(), last}}) {
        if (!padder) continue;
        if (vertical())
            padder->SetMinHeight(size);
        else
            padder->SetMinWidth(size);
        padder->sceneObject().SetActive(size > 0);
    }
}

// Starts over with a new item count, at a fraction of the scroll range. All live lines go back to
// the pool first, so each visible item is reported to the scripts again even when the count is the
// same. A negative count is taken as 0.
void UIScrollerView::ReloadData(int count, float factor) {
    _reloadData = false;
    _numberOfData = std::max(count, 0);
    if (!_initialized) return;
    while (_activeLineViews.size > 0) _RecycleLine(_activeLineViews.Last());
    _activeLineViewsStartIndex = _activeLineViewsEndIndex = 0;
    // Has to come before the position is worked out, because ScrollSize depends on the container
    // length set here.
    _Resize(false);
    ScrollRect* s = _scrollRect.Get();
    if (s && _scrollRectTransform.Get() && _container.Get()) {
        // A factor of 0.25 with a range of 400 gives position 100. The position is written here
        // directly, and the scroll rect gets the matching fraction below.
        _scrollPosition = std::clamp(ScrollSize() * factor, 0.0f, ScrollSize());
        if (vertical())
            s->SetVerticalNormalizedPosition(1.0f - factor);
        else
            s->SetHorizontalNormalizedPosition(factor);
        _RefreshActive();
    } else {
        _scrollPosition = 0;
    }
}

// Destroys live lines for good instead of pooling them. Cells go before the line object that is
// their parent.
void UIScrollerView::ClearActive() {
    for (int i = 0; i < _activeLineViews.size; ++i) {
        UIScrollerLine* line = _activeLineViews.buffer[i];
        for (auto& c : line->cells)
            if (SceneObject* cell = c.Get()) Object::DestroyImmediate(cell);
        Object::DestroyImmediate(&line->sceneObject());
    }
    _activeLineViews.Clear();
}

void UIScrollerView::ClearRecycled() {
    for (int i = 0; i < _recycledLineViews.size; ++i)
        Object::DestroyImmediate(&_recycledLineViews.buffer[i]->sceneObject());
    _recycledLineViews.Clear();
    for (int i = 0; i < _recycledDataObjects.size; ++i)
        Object::DestroyImmediate(_recycledDataObjects.buffer[i]);
    _recycledDataObjects.Clear();
}

// Leaves the item count and the stored range as they are, so lines reappear on a ReloadData or
// once scrolling changes the range.
void UIScrollerView::ClearAll() {
    _cleanup = false;
    ClearActive();
    ClearRecycled();
}

// SetScrollPosition leaves the lines to the scroll rect's change event; here they are brought up
// to date before the call returns.
void UIScrollerView::SetScrollPositionImmediately(float scrollPosition) {
    SetScrollPosition(scrollPosition);
    _RefreshActive();
}

// The three shortcuts pass one fraction twice, 0, 0.5 or 1: that point of the line is brought to
// the same point of the viewport.
void UIScrollerView::JumpToBeginWithDataIndex(int i, LuaDelegateVoid done) {
    JumpToDataIndex(i, 0, 0, TweenHelper::Type::easeOutQuad, 0.2f, std::move(done));
}
void UIScrollerView::JumpToCenterWithDataIndex(int i, LuaDelegateVoid done) {
    JumpToDataIndex(i, 0.5f, 0.5f, TweenHelper::Type::easeOutQuad, 0.2f, std::move(done));
}
void UIScrollerView::JumpToEndWithDataIndex(int i, LuaDelegateVoid done) {
    JumpToDataIndex(i, 1, 1, TweenHelper::Type::easeOutQuad, 0.2f, std::move(done));
}

void UIScrollerView::JumpToDataIndex(int dataIndex, float scrollerOffset, float cellOffset,
                                     TweenHelper::Type tweenType, float tweenTime,
                                     LuaDelegateVoid jumpComplete) {
    const int line = dataIndex / std::max(numberOfCellPerLine, 1);
    float shift = 0;
    // An inner line has a gap on both sides and the first and last have one, so the fraction is
    // taken of 120 for an inner line of 100 with spacing 10, and of 110 for an outer one.
    if (cellOffset != 0)
        shift = (lineSize() + lineSpacing() + (line > 0 && line < NumberOfLines() - 1 ? lineSpacing() : 0)) *
                cellOffset;
    if (scrollerOffset == 1) shift += static_cast<float>(padding.bottom);
    const float target = std::clamp(GetScrollPositionForCellViewIndex(line, ElementViewPositionEnum::Before) +
                                        shift - ScrollRectSize() * scrollerOffset - lineSpacing(),
                                    0.0f, ScrollSize());
    // When the list is already there no routine starts, and the completion runs before this call
    // returns.
    if (target != _scrollPosition)
        StartRoutine(_TweenPosition(tweenType, tweenTime, _scrollPosition, target, std::move(jumpComplete)));
    else if (jumpComplete)
        jumpComplete();
}

// Moves the position over several frames, or in one step for the immediate type or a time of 0. It
// runs on unscaled time, so a changed time scale does not affect it.
Routine UIScrollerView::_TweenPosition(TweenHelper::Type type, float time, float start, float end,
                                       LuaDelegateVoid complete) {
    const bool immediate = type == TweenHelper::Type::immediate || time == 0;
    if (!immediate) {
        // Velocity left from a fling would pull against the positions set below.
        SetVelocity({});
        _isTweening = true;
        _tweenTimeLeft = 0;
        while (_tweenTimeLeft < time && !_interruptTween) {
            SetScrollPosition(TweenHelper::Ease(type, start, end, _tweenTimeLeft / time));
            _tweenTimeLeft += Time::unscaledDeltaTime();
            co_await NextFrame{};
        }
    }
    // A drag asked to stop: the list stays where it is, the end position is not set and the
    // completion is not called. Clearing _snapJumping keeps Update from reporting the broken-off
    // snap as completed.
    if (_interruptTween) {
        _interruptTween = false;
        _snapJumping = false;
        if (ScrollRect* s = _scrollRect.Get()) s->inertia = _snapCacheInertia;
        _isTweening = false;
        co_return;
    }
    // The loop ends before easing a full fraction of 1, so the exact end is set here.
    SetScrollPosition(end);
    // Cleared before the completion runs, so a jump started from inside it keeps its own tweening
    // state.
    _isTweening = false;
    // Animated steps rely on the scroll rect's change event to refresh the lines; a single step
    // does it at once.
    if (immediate) _RefreshActive();
    if (complete) complete();
}

// Stops the movement and jumps to the line under the watch point. _snapJumping stays set until
// _FinishSnap or an interruption clears it.
void UIScrollerView::Snap() {
    if (NumberOfLines() == 0) return;
    _snapJumping = true;
    SetLinearVelocity(0);
    // Inertia is switched off for the jump, and the user's setting is kept so that _FinishSnap can
    // put it back.
    if (ScrollRect* s = _scrollRect.Get()) {
        _snapCacheInertia = s->inertia;
        s->inertia = false;
    }
    const float watch = _scrollPosition + ScrollRectSize() * std::clamp(snapWatchOffset, 0.0f, 1.0f);
    _snapDataIndex = GetCellViewIndexAtPosition(watch) * numberOfCellPerLine;
    // The completion is ours, not a script's: run it through a plain routine step after the jump.
    const float before = _scrollPosition;
    JumpToDataIndex(_snapDataIndex, snapJumpOffset, snapLineCenterOffset, snapTweenType, snapTweenTime, {});
    // A jump that moves nothing and starts no tween ends here. In other cases Update ends the snap
    // once no tween is running.
    if (!_isTweening && before == _scrollPosition) _FinishSnap();
}

// The flag and inertia are restored before the callback, so a script may start another snap or
// jump from it.
void UIScrollerView::_FinishSnap() {
    _snapJumping = false;
    if (ScrollRect* s = _scrollRect.Get()) s->inertia = _snapCacheInertia;
    Logger::Info("SnapCompleted " + std::to_string(snapJumpOffset) + ", " + std::to_string(_snapDataIndex));
    if (onSnapCompleted) onSnapCompleted(this, nullptr, _snapDataIndex);
}

void UIScrollerView::Update() {
    if (_cleanup) {
        _cleanup = false;
        ClearActive();
        ClearRecycled();
    }
    if (_updateSpacing) {
        _updateSpacing = false;
        if (auto* g = _layoutGroup.Get()) g->SetSpacing(lineSpacing());
        // New spacing shifts the line offsets, so the list is rebuilt at the same fraction of its
        // range, not at the same distance.
        ReloadData(_numberOfData, NormalizedScrollPosition());
    }
    if (_reloadData) ReloadData(_numberOfData, 0);
    _isScrolling = LinearVelocity() != 0;
    // A snap jump that ended this frame.
    if (_snapJumping && !_isTweening) _FinishSnap();
}

// Caps the speed and keeps its direction: -900 with a maximum of 500 becomes -500. A maximum of 0
// or less means no cap.
void UIScrollerView::LateUpdate() {
    if (maxVelocity <= 0) return;
    const float v = LinearVelocity();
    const float capped = (v >= 0 ? 1.0f : -1.0f) * std::min(std::fabs(v), maxVelocity);
    if (capped != v) SetLinearVelocity(capped);
}

void UIScrollerView::OnBeginDrag(const PointerEventData&) {
    // Further fingers are counted but change nothing; otherwise a second one would save the
    // already disabled snapping as the user's setting.
    if (++_dragFingerCount > 1) return;
    _snapBeforeDrag = snapping;
    if (!snapWhileDragging) snapping = false;
    // Raised just while a tween runs, since that tween is what clears it again.
    if (_isTweening && interruptTweeningOnDrag) _interruptTween = true;
}

void UIScrollerView::OnDrag(const PointerEventData& eventData) {
    _dragPreviousPos = eventData.position;
}

void UIScrollerView::OnEndDrag(const PointerEventData& eventData) {
    _dragFingerCount = std::max(_dragFingerCount - 1, 0);
    snapping = _snapBeforeDrag;
    // A finger that rests before lifting leaves no fling, and the scroll event needs a velocity
    // other than 0 to snap. An unmoved pointer, within 1e-5 because the distance is squared,
    // therefore snaps here.
    if (snapping && forceSnapOnEndDrag && (eventData.position - _dragPreviousPos).sqrMagnitude() < 1e-10f)
        Snap();
}

void RegisterUiScrollerViewTypes() {
    using V = UIScrollerView;
    // The strings are the names by which members are found, so renaming a C++ member does not
    // change them. Argument defaults are given here as well as in the class declaration and have
    // to be kept in step by hand.
    Register<V>("UIScrollerView")
        .Base<Behaviour>()
        .Doc("A recycling list over the scroll rect on the same object.")
        .Enum<V::ScrollDirectionEnum>("ScrollDirectionEnum", {{"Vertical", 0}, {"Horizontal", 1}})
        .Enum<V::ElementViewPositionEnum>("ElementViewPositionEnum", {{"Before", 0}, {"After", 1}})
        .Enum<V::ListPositionEnum>("ListPositionEnum", {{"First", 0}, {"Last", 1}})
        .Field("scrollDirection", &V::scrollDirection)
        .Field("cellPrefab", &V::cellPrefab)
        .Field("cellSize", &V::cellSize)
        .Field("spacing", &V::spacing)
        .Field("numberOfCellPerLine", &V::numberOfCellPerLine)
        .Field("maxVelocity", &V::maxVelocity)
        .Field("snapping", &V::snapping)
        .Field("snapVelocityThreshold", &V::snapVelocityThreshold)
        .Field("snapAnchorOffset", &V::snapAnchorOffset)
        .Field("snapTweenType", &V::snapTweenType)
        .Field("snapTweenTime", &V::snapTweenTime)
        .Field("snapWhileDragging", &V::snapWhileDragging)
        .Field("forceSnapOnEndDrag", &V::forceSnapOnEndDrag)
        .Field("interruptTweeningOnDrag", &V::interruptTweeningOnDrag)
        .Field("onRefreshDataView", &V::onRefreshDataView)
        .NotSerialized()
        .Field("onSnapCompleted", &V::onSnapCompleted)
        .NotSerialized()
        .Method("ReloadData", &V::ReloadData, {"count", {"scrollPositionFactor", 0.0f}})
        .Method("ClearAll", &V::ClearAll)
        .Method("SetScrollPositionImmediately", &V::SetScrollPositionImmediately, {"scrollPosition"})
        .Method("JumpToBeginWithDataIndex", &V::JumpToBeginWithDataIndex,
                {"dataIndex", {"jumpComplete", Value()}})
        .Method("JumpToCenterWithDataIndex", &V::JumpToCenterWithDataIndex,
                {"dataIndex", {"jumpComplete", Value()}})
        .Method("JumpToEndWithDataIndex", &V::JumpToEndWithDataIndex,
                {"dataIndex", {"jumpComplete", Value()}})
        .Method("JumpToDataIndex", &V::JumpToDataIndex,
                {"dataIndex",
                 {"scrollerOffset", 0.0f},
                 {"cellOffset", 0.0f},
                 {"tweenType", 0},
                 {"tweenTime", 0.0f},
                 {"jumpComplete", Value()}})
        .Method("Snap", &V::Snap)
        .Method("OnBeginDrag", &V::OnBeginDrag, {"eventData"})
        .Method("OnDrag", &V::OnDrag, {"eventData"})
        .Method("OnEndDrag", &V::OnEndDrag, {"eventData"})
        .Property("ScrollPosition", &V::ScrollPosition, &V::SetScrollPosition)
        .Property("ScrollSize", &V::ScrollSize)
        .Property("NormalizedScrollPosition", &V::NormalizedScrollPosition)
        .Property("ScrollRectSize", &V::ScrollRectSize)
        .Property("Velocity", &V::Velocity, &V::SetVelocity)
        .Property("LinearVelocity", &V::LinearVelocity, &V::SetLinearVelocity)
        .Property("IsScrolling", &V::IsScrolling)
        .Property("IsTweening", &V::IsTweening)
        .Property("StartDataIndex", &V::StartDataIndex)
        .Property("EndDataIndex", &V::EndDataIndex)
        .Property("DataCount", &V::DataCount);
}
