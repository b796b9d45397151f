#pragma once
// Tweens of transforms and UI rectangles. Each tween targets its transform (TweenManager::Kill(&transform)
// stops it), reads its start value when it starts, and dies silently with the transform.
#include "platform/math/vector2.h"
#include "platform/math/vector3.h"
#include "platform/tween/tween_manager.h"

namespace platform {

class RectTransform;
class Transform;

class TransformTweens {
public:
    // snapping rounds every step to whole units.
    static Tween DOAnchorPos(RectTransform& target, const Vector2& endValue, float duration,
                             bool snapping = false, TweenManager& manager = TweenManager::Instance());
    static Tween DOAnchorPosX(RectTransform& target, float endValue, float duration, bool snapping = false,
                              TweenManager& manager = TweenManager::Instance());
    static Tween DOAnchorPosY(RectTransform& target, float endValue, float duration, bool snapping = false,
                              TweenManager& manager = TweenManager::Instance());
    static Tween DOSizeDelta(RectTransform& target, const Vector2& endValue, float duration,
                             bool snapping = false, TweenManager& manager = TweenManager::Instance());
    static Tween DOMove(Transform& target, const Vector3& endValue, float duration,
                        TweenManager& manager = TweenManager::Instance());
    static Tween DOLocalMove(Transform& target, const Vector3& endValue, float duration,
                             TweenManager& manager = TweenManager::Instance());
    static Tween DOScale(Transform& target, const Vector3& endValue, float duration,
                         TweenManager& manager = TweenManager::Instance());
    static Tween DOScale(Transform& target, float endValue, float duration,
                         TweenManager& manager = TweenManager::Instance());
};

}  // namespace platform
