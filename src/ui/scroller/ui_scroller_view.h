/*
 * Holds the scroller's settings, its calls for scripts and the state behind them. ReloadData and
 * the scroll rect's change event both lead to _scrollPosition, a distance from the top or left
 * edge, and the offset table turns that into the range of live lines. Two kinds of index are in
 * use: public calls take data indices, while the tables and the live range count lines, with
 * numberOfCellPerLine as the factor between them. Lines move between the active list and the pool
 * as the range shifts.
 */
#pragma once
// A virtualised list over the scroll rect on the same object: of DataCount items only the lines meeting the
// viewport exist; the others are recycled and the scripts fill each line as it comes into view
// (onRefreshDataView(scroller, dataView, dataIndex)). A line is a row (vertical) or a column (horizontal)
// of numberOfCellPerLine cells. Animated jumps to a data index and snapping after a fling.
#include <cstdint>

#include "lua/lua_delegates.h"
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"
#include "platform/math/vector2.h"
#include "platform/ui/event_handlers.h"
#include "platform/ui/layout_group.h"
#include "ui/scroller/better_list.h"
#include "ui/scroller/tween_helper.h"

namespace platform {
class LayoutElement;
class RectTransform;
class ScrollRect;
class SceneObject;
}  // namespace platform
class UIScrollerLine;

class UIScrollerView : public platform::Behaviour,
                       public platform::IBeginDragHandler,
                       public platform::IDragHandler,
                       public platform::IEndDragHandler {
public:
    enum class ScrollDirectionEnum : std::int32_t { Vertical = 0, Horizontal = 1 };
    enum class ElementViewPositionEnum : std::int32_t { Before = 0, After = 1 };
    enum class ListPositionEnum : std::int32_t { First = 0, Last = 1 };

    ScrollDirectionEnum scrollDirection = ScrollDirectionEnum::Vertical;
    platform::Ref<platform::SceneObject> cellPrefab;
    // Both sizes are used for the cells of a grid; the one along the scroll direction is also the
    // thickness of a line.
    platform::Vector2 cellSize;
    platform::Vector2 spacing;
    // With 1 or less the prefab itself serves as the line; above 1 a line object is made to hold
    // the cells.
    int numberOfCellPerLine = 1;
    platform::RectOffset padding;
    // Limit on the speed along the scroll axis; 0 or less leaves it uncapped.
    float maxVelocity = 0;
    bool snapping = false;
    // A fling at or below this speed snaps when snapping is on.
    float snapVelocityThreshold = 10;
    float snapAnchorOffset = 0;
    // Awake overwrites this and the next two with snapAnchorOffset, so a value of their own has to
    // be set after it.
    float snapWatchOffset = 0;
    float snapJumpOffset = 0;
    float snapLineCenterOffset = 0;
    TweenHelper::Type snapTweenType = TweenHelper::Type::easeInOutQuad;
    float snapTweenTime = 0.2f;
    // When false, snapping is switched off at the start of a drag and restored at its end.
    bool snapWhileDragging = false;
    bool forceSnapOnEndDrag = true;
    bool interruptTweeningOnDrag = true;
    LuaDelegateRefreshScrollerDataView onRefreshDataView;
    LuaDelegateRefreshScrollerDataView onSnapCompleted;

    UIScrollerView& operator=(const UIScrollerView& o);

    // Before Awake this just stores the count, and the list is built from it later.
    void ReloadData(int count, float scrollPositionFactor = 0);
    void ClearAll();
    void SetScrollPositionImmediately(float scrollPosition);
    void JumpToBeginWithDataIndex(int dataIndex, LuaDelegateVoid jumpComplete = {});
    void JumpToCenterWithDataIndex(int dataIndex, LuaDelegateVoid jumpComplete = {});
    void JumpToEndWithDataIndex(int dataIndex, LuaDelegateVoid jumpComplete = {});
    // scrollerOffset is a fraction of the viewport and cellOffset a fraction of the line; the two
    // points are brought together, as far as the scroll range allows.
    void JumpToDataIndex(int dataIndex, float scrollerOffset = 0, float cellOffset = 0,
                         TweenHelper::Type tweenType = TweenHelper::Type::immediate, float tweenTime = 0,
                         LuaDelegateVoid jumpComplete = {});
    void Snap();

    float ScrollPosition() const { return _scrollPosition; }
    void SetScrollPosition(float value);
    float ScrollSize() const;
    float NormalizedScrollPosition() const;
    float ScrollRectSize() const;
    platform::Vector2 Velocity() const;
    void SetVelocity(const platform::Vector2& v);
    float LinearVelocity() const;
    void SetLinearVelocity(float v);
    bool IsScrolling() const { return _isScrolling; }
    bool IsTweening() const { return _isTweening; }
    int StartDataIndex() const { return _activeLineViewsStartIndex * numberOfCellPerLine; }
    int EndDataIndex() const { return _activeLineViewsEndIndex * numberOfCellPerLine; }
    int DataCount() const { return _numberOfData; }
    int NumberOfLines() const;
    // Live lines, in line order (for tests and derived components).
    const BetterList<UIScrollerLine*>& activeLines() const { return _activeLineViews; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void LateUpdate() override;
    void OnBeginDrag(const platform::PointerEventData& eventData) override;
    void OnDrag(const platform::PointerEventData& eventData) override;
    void OnEndDrag(const platform::PointerEventData& eventData) override;

protected:
    float GetScrollPositionForCellViewIndex(int cellViewIndex, ElementViewPositionEnum insertPosition) const;
    float GetScrollPositionForDataIndex(int dataIndex, ElementViewPositionEnum insertPosition) const;
    int GetCellViewIndexAtPosition(float position) const;
    void ClearActive();
    void ClearRecycled();

private:
    float lineSize() const;
    float lineSpacing() const;
    float cellSpacing() const;
    bool vertical() const { return scrollDirection == ScrollDirectionEnum::Vertical; }
    void _Resize(bool keepPosition);
    void _ResetVisibleCellViews();
    void _RefreshActive();
    void _AddLineView(int lineIndex, ListPositionEnum listPosition);
    void _RecycleLine(UIScrollerLine* line);
    platform::SceneObject* _GetCell();
    void _SetPadders();
    void _ScrollRectValueChanged(const platform::Vector2& value);
    platform::Routine _TweenPosition(TweenHelper::Type type, float time, float start, float end,
                                     LuaDelegateVoid complete);
    void _FinishSnap();

    bool _isScrolling = false;
    // These lists hold plain pointers to scene objects. ClearActive and ClearRecycled destroy the
    // objects and then empty the lists, and the two steps must stay together.
    BetterList<UIScrollerLine*> _recycledLineViews;
    BetterList<UIScrollerLine*> _activeLineViews;
    BetterList<platform::SceneObject*> _recycledDataObjects;
    bool _initialized = false;
    bool _updateSpacing = false;
    platform::Ref<platform::ScrollRect> _scrollRect;
    platform::Ref<platform::RectTransform> _scrollRectTransform;
    platform::Ref<platform::RectTransform> _container;
    platform::Ref<platform::HorizontalOrVerticalLayoutGroup> _layoutGroup;
    platform::Ref<platform::RectTransform> _recycledDataObjectContainer;
    bool _reloadData = false;
    bool _cleanup = false;
    platform::Ref<platform::LayoutElement> _firstPadder;
    platform::Ref<platform::LayoutElement> _lastPadder;
    // Distances that widen the live range beyond the viewport; at 0 the range ends at its edges.
    float _lookAheadBefore = 0;
    float _lookAheadAfter = 0;
    // One entry per line, rebuilt together by _Resize: the line's length with the gap before it,
    // and the running sum up to its end. Leading padding is in neither.
    BetterList<float> _lineViewSizeArray;
    BetterList<float> _lineViewOffsetArray;
    float _scrollPosition = 0;
    // Both ends are inclusive. They are also 0 when the list is empty, so they do not prove that a
    // line exists.
    int _activeLineViewsStartIndex = 0;
    int _activeLineViewsEndIndex = 0;
    int _numberOfData = 0;
    bool _isTweening = false;
    bool _interruptTween = false;
    // Counts up from 0 to the duration, so it holds the time spent, not the time remaining.
    float _tweenTimeLeft = 0;
    // The scroll rect's inertia setting from before a snap.
    bool _snapCacheInertia = false;
    bool _snapJumping = false;
    // Fingers now dragging; it does not fall below 0 even if an end comes without a begin.
    int _dragFingerCount = 0;
    bool _snapBeforeDrag = false;
    // Pointer position at the latest OnDrag, compared on release to tell whether the finger was at
    // rest.
    platform::Vector2 _dragPreviousPos;
    std::uint64_t _valueChangedListener = 0;
    int _snapDataIndex = 0;
};
