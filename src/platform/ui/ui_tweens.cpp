/*
 * Builds tweens for alpha, colour, fill amount and slider value, and exposes them to reflection.
 * Each public function supplies a getter and a setter to PropertyTween, which wraps them around a
 * weak handle and ties the tween to its widget. A new widget property needs only such a pair, plus
 * an entry in RegisterUiTweensTypes.
 */
#include "platform/ui/ui_tweens.h"

#include "platform/math/mathf.h"

#include "platform/core/ref.h"
#include "platform/reflect/type_builder.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/graphic.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"

namespace platform {
namespace {

// A tween of one property of a component, reading and writing through a weak handle.
template <class T, class V, class Get, class Set>
Tween PropertyTween(TweenManager& manager, T& target, V endValue, float duration, Get get, Set set) {
    // The lambdas copy this handle instead of keeping the reference, because a tween can outlive
    // the widget it was started on.
    const Ref<T> ref(&target);
    // The getter and setter dereference the handle without a check, so they rely on SetAlive to
    // end the tween once the widget is gone. Dropping that call would let a step run on a dead
    // handle.
    return manager
        .To<V>([ref, get] { return get(*ref.Get()); }, [ref, set](const V& v) { set(*ref.Get(), v); },
               endValue, duration)
        .SetTarget(&target)
        .SetAlive([ref] { return static_cast<bool>(ref); });
}

}  // namespace

Tween UITweens::DOFade(CanvasGroup& target, float endValue, float duration, TweenManager& manager) {
    return PropertyTween(
        manager, target, endValue, duration, [](CanvasGroup& g) { return g.alpha(); },
        [](CanvasGroup& g, float v) { g.SetAlpha(v); });
}

Tween UITweens::DOFade(Graphic& target, float endValue, float duration, TweenManager& manager) {
    return PropertyTween(
        manager, target, endValue, duration, [](Graphic& g) { return g.alpha(); },
        [](Graphic& g, float v) { g.SetAlpha(v); });
}

// Writes the whole colour, alpha included, so running it together with DOFade on the same graphic
// makes both tweens write the alpha.
Tween UITweens::DOColor(Graphic& target, const Color& endValue, float duration, TweenManager& manager) {
    return PropertyTween(
        manager, target, endValue, duration, [](Graphic& g) { return g.color(); },
        [](Graphic& g, const Color& c) { g.SetColor(c); });
}

Tween UITweens::DOFillAmount(Image& target, float endValue, float duration, TweenManager& manager) {
    return PropertyTween(
        manager, target, endValue, duration, [](Image& i) { return i.fillAmount(); },
        [](Image& i, float v) { i.SetFillAmount(v); });
}

Tween UITweens::DOValue(Slider& target, float endValue, float duration, bool snapping,
                        TweenManager& manager) {
    // Rounding applies only to what is written to the slider; the tween itself goes on with
    // unrounded values. With snapping, a step at 1.4 writes 1 and one at 1.6 writes 2.
    return PropertyTween(
        manager, target, endValue, duration, [](Slider& s) { return s.value(); },
        [snapping](Slider& s, float v) { s.SetValue(snapping ? Mathf::Round(v) : v); });
}

// The lambdas leave out the manager, so tweens started through reflection run on
// TweenManager::Instance(). They also choose between the DOFade overloads, which share one
// registered name and differ in the type of the target.
void RegisterUiTweensTypes() {
    Register<UITweens>("UITweens")
        .Static()
        .Doc("Tweens of UI widgets; each targets its widget and reads its start value when it starts.")
        .StaticMethod(
            "DOFade",
            [](CanvasGroup& g, float to, float duration) { return UITweens::DOFade(g, to, duration); },
            {"target", "endValue", "duration"})
        .StaticMethod("DOFade",
                      [](Graphic& g, float to, float duration) { return UITweens::DOFade(g, to, duration); },
                      {"target", "endValue", "duration"})
        .StaticMethod(
            "DOColor",
            [](Graphic& g, const Color& to, float duration) { return UITweens::DOColor(g, to, duration); },
            {"target", "endValue", "duration"})
        .StaticMethod(
            "DOFillAmount",
            [](Image& i, float to, float duration) { return UITweens::DOFillAmount(i, to, duration); },
            {"target", "endValue", "duration"})
        .StaticMethod("DOValue",
                      [](Slider& s, float to, float duration, bool snapping) {
                          return UITweens::DOValue(s, to, duration, snapping);
                      },
                      {"target", "endValue", "duration", {"snapping", false}});
}

}  // namespace platform
