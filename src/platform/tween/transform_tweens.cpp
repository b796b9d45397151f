/*
 * Builds tweens for transform properties by pairing a getter with a setter and handing both to
 * PropertyTween, which registers them with the given manager. The public methods differ in the
 * property they touch and in whether they can snap to whole numbers. The target is held through a
 * Ref, and a liveness test goes to the manager along with the accessors.
 */
#include "platform/tween/transform_tweens.h"

#include "platform/math/mathf.h"

#include "platform/core/rect_transform.h"
#include "platform/core/ref.h"
#include "platform/core/transform.h"

namespace platform {
namespace {

// The accessors dereference the Ref without checking it, so they may run only while the SetAlive
// test holds. Everything is captured by value because the closures outlive this call; capturing
// target by reference would leave nothing to tell that it was destroyed.
template <class T, class V, class Get, class Set>
Tween PropertyTween(TweenManager& manager, T& target, V endValue, float duration, Get get, Set set) {
    const Ref<T> ref(&target);
    return manager
        .To<V>([ref, get] { return get(*ref.Get()); }, [ref, set](const V& v) { set(*ref.Get(), v); },
               endValue, duration)
        .SetTarget(&target)
        .SetAlive([ref] { return static_cast<bool>(ref); });
}

// Rounds the value being written while the tween's end value stays as given: (10.6, 3.2) is
// written as (11, 3).
Vector2 Snap(const Vector2& v, bool snapping) {
    return snapping ? Vector2(Mathf::Round(v.x), Mathf::Round(v.y)) : v;
}

float Snap(float v, bool snapping) {
    return snapping ? Mathf::Round(v) : v;
}

}  // namespace

Tween TransformTweens::DOAnchorPos(RectTransform& target, const Vector2& endValue, float duration,
                                   bool snapping, TweenManager& manager) {
    return PropertyTween(
        manager, target, endValue, duration, [](RectTransform& t) { return t.anchoredPosition(); },
        [snapping](RectTransform& t, const Vector2& v) { t.SetAnchoredPosition(Snap(v, snapping)); });
}

Tween TransformTweens::DOAnchorPosX(RectTransform& target, float endValue, float duration, bool snapping,
                                    TweenManager& manager) {
    return PropertyTween(
        manager, target, endValue, duration, [](RectTransform& t) { return t.anchoredPosition().x; },
        [snapping](RectTransform& t, float x) {
            // Reads y afresh at each write, so a DOAnchorPosY tween running on the same target
            // isn't overwritten with an old value.
            t.SetAnchoredPosition({Snap(x, snapping), t.anchoredPosition().y});
        });
}

Tween TransformTweens::DOAnchorPosY(RectTransform& target, float endValue, float duration, bool snapping,
                                    TweenManager& manager) {
    return PropertyTween(
        manager, target, endValue, duration, [](RectTransform& t) { return t.anchoredPosition().y; },
        [snapping](RectTransform& t, float y) {
            // Keeps the current x for the same reason, which lets the two axes have separate
            // durations.
            t.SetAnchoredPosition({t.anchoredPosition().x, Snap(y, snapping)});
        });
}

Tween TransformTweens::DOSizeDelta(RectTransform& target, const Vector2& endValue, float duration,
                                   bool snapping, TweenManager& manager) {
    return PropertyTween(
        manager, target, endValue, duration, [](RectTransform& t) { return t.sizeDelta(); },
        [snapping](RectTransform& t, const Vector2& v) { t.SetSizeDelta(Snap(v, snapping)); });
}

// Works in world space, so each write sets the world position whatever the parent has done
// meanwhile; DOLocalMove works relative to the parent.
Tween TransformTweens::DOMove(Transform& target, const Vector3& endValue, float duration,
                              TweenManager& manager) {
    return PropertyTween(
        manager, target, endValue, duration, [](Transform& t) { return t.position(); },
        [](Transform& t, const Vector3& v) { t.SetPosition(v); });
}

Tween TransformTweens::DOLocalMove(Transform& target, const Vector3& endValue, float duration,
                                   TweenManager& manager) {
    return PropertyTween(
        manager, target, endValue, duration, [](Transform& t) { return t.localPosition(); },
        [](Transform& t, const Vector3& v) { t.SetLocalPosition(v); });
}

Tween TransformTweens::DOScale(Transform& target, const Vector3& endValue, float duration,
                               TweenManager& manager) {
    return PropertyTween(
        manager, target, endValue, duration, [](Transform& t) { return t.localScale(); },
        [](Transform& t, const Vector3& v) { t.SetLocalScale(v); });
}

// Sets one end value for all three axes. They may start unequal: from (1, 2, 1), an end value of 3
// leads to (3, 3, 3).
Tween TransformTweens::DOScale(Transform& target, float endValue, float duration, TweenManager& manager) {
    return DOScale(target, Vector3(endValue, endValue, endValue), duration, manager);
}

}  // namespace platform
