#pragma once
// The fade of a canvas group (the splash screen fades with it).
#include "platform/tween/tween.h"

namespace platform {
class CanvasGroup;
}

class TweenExtensions {
public:
    // From the group's current alpha to endValue over duration seconds, the group as the tween's target;
    // an invalid tween without a group.
    static platform::Tween DOFade(platform::CanvasGroup* target, float endValue, float duration);
};
