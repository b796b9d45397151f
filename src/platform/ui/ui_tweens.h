#pragma once
// Tweens of UI widgets. Each tween targets its widget (TweenManager::Kill(&widget) stops it), reads its
// start value when it starts, and dies silently with the widget.
#include "platform/math/color.h"
#include "platform/tween/tween_manager.h"

namespace platform {

class CanvasGroup;
class Graphic;
class Image;
class Slider;

class UITweens {
public:
    // The group's alpha from its current value to endValue.
    static Tween DOFade(CanvasGroup& target, float endValue, float duration,
                        TweenManager& manager = TweenManager::Instance());
    // The colour's alpha of a text or image.
    static Tween DOFade(Graphic& target, float endValue, float duration,
                        TweenManager& manager = TweenManager::Instance());
    static Tween DOColor(Graphic& target, const Color& endValue, float duration,
                         TweenManager& manager = TweenManager::Instance());
    static Tween DOFillAmount(Image& target, float endValue, float duration,
                              TweenManager& manager = TweenManager::Instance());
    // The slider's value (listeners hear every step); snapping rounds each step.
    static Tween DOValue(Slider& target, float endValue, float duration, bool snapping = false,
                         TweenManager& manager = TweenManager::Instance());
};

}  // namespace platform
