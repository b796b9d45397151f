/*
 * Turns a component's authored settings into one running tween on a transform, graphic or canvas
 * group. The tween is built once, in Start() or earlier if a control method needs it, and from
 * then on the control methods act on that same tween. Changing the settings after that has no
 * effect on it. The ById functions apply a control method to every matching component found, and
 * destroying the component kills its tween.
 */
#include "platform/anim/tween_animation.h"

#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/reflect/type_builder.h"
#include "platform/tween/transform_tweens.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_tweens.h"

namespace platform {

TweenAnimation::~TweenAnimation() = default;

// Copies the authored settings only. The tween, the created flag and the completion callbacks are
// left out, so a fresh copy builds its own tween.
TweenAnimation& TweenAnimation::operator=(const TweenAnimation& o) {
    Behaviour::operator=(o);
    animationType = o.animationType;
    target = o.target;
    duration = o.duration;
    delay = o.delay;
    easeType = o.easeType;
    loops = o.loops;
    loopType = o.loopType;
    id = o.id;
    autoPlay = o.autoPlay;
    autoKill = o.autoKill;
    isRelative = o.isRelative;
    endValueV3 = o.endValueV3;
    endValueFloat = o.endValueFloat;
    endValueColor = o.endValueColor;
    return *this;
}

void TweenAnimation::CreateTween() {
    if (m_Created) return;
    // Set before anything can fail, so there is a single attempt. With type None or a missing
    // component, later calls do not try again.
    m_Created = true;
    Component* t = target.Get();
    // The unused pointer argument only tells the lambda which type to look for. If the target is
    // absent or of another type, the search moves to this component's own object, not the
    // target's.
    auto find = [&]<class T>(T*) -> T* {
        if (auto* c = dynamic_cast<T*>(t)) return c;
        return sceneObject().GetComponent<T>();
    };
    Transform& tr = t ? t->transform() : transform();
    switch (animationType) {
        case AnimationType::None:
            return;
        case AnimationType::Move:
            m_Tween =
                TransformTweens::DOMove(tr, isRelative ? tr.position() + endValueV3 : endValueV3, duration);
            break;
        case AnimationType::LocalMove:
            m_Tween = TransformTweens::DOLocalMove(
                tr, isRelative ? tr.localPosition() + endValueV3 : endValueV3, duration);
            break;
        case AnimationType::Scale:
            m_Tween = TransformTweens::DOScale(tr, endValueV3, duration);
            break;
        case AnimationType::AnchorPos:
            // An object without a RectTransform leaves the tween empty, and the setup below is
            // skipped.
            if (RectTransform* rt = tr.sceneObject().rectTransform())
                m_Tween = TransformTweens::DOAnchorPos(*rt, Vector2(endValueV3.x, endValueV3.y), duration);
            break;
        case AnimationType::Color:
            if (Graphic* g = find(static_cast<Graphic*>(nullptr)))
                m_Tween = UITweens::DOColor(*g, endValueColor, duration);
            break;
        case AnimationType::Fade:
            // A canvas group takes precedence. The search includes this component's own object, so
            // a group there is faded even if the target is a graphic.
            if (CanvasGroup* cg = find(static_cast<CanvasGroup*>(nullptr)))
                m_Tween = UITweens::DOFade(*cg, endValueFloat, duration);
            else if (Graphic* g = find(static_cast<Graphic*>(nullptr)))
                m_Tween = UITweens::DOFade(*g, endValueFloat, duration);
            break;
    }
    if (!m_Tween) return;
    // The completion handler holds a reference that can be tested, not a bare `this`, so it does
    // nothing once the component is gone. It runs over a copy of the callbacks, so one of them may
    // change the list.
    Ref<TweenAnimation> self(this);
    m_Tween.SetDelay(delay)
        .SetEase(easeType)
        .SetLoops(loops, loopType)
        .SetAutoKill(autoKill)
        .OnComplete([self] {
            if (TweenAnimation* a = self.Get())
                for (auto callbacks = a->onComplete; auto& c : callbacks) c();
        });
    // The tween is fully set up but waits for DOPlay() or another control call.
    if (!autoPlay) m_Tween.Pause();
}

// Builds on demand, so control methods work before Start() has run. The result may be an empty
// tween if there was nothing to animate.
Tween& TweenAnimation::tween() {
    CreateTween();
    return m_Tween;
}

void TweenAnimation::Start() {
    CreateTween();
}

// Uses m_Tween directly, because tween() would build one just to kill it.
void TweenAnimation::OnDestroy() {
    m_Tween.Kill();
}

void TweenAnimation::DOPlay() {
    tween().Play();
}
void TweenAnimation::DOPlayForward() {
    tween().PlayForward();
}
void TweenAnimation::DOPlayBackwards() {
    tween().PlayBackwards();
}
void TweenAnimation::DORestart() {
    tween().Restart();
}
void TweenAnimation::DORewind() {
    tween().Rewind();
}
void TweenAnimation::DOComplete() {
    tween().Complete();
}
// The created flag stays set, so playing or restarting afterwards does not build a new tween.
void TweenAnimation::DOKill() {
    tween().Kill();
}

// Runs `op` on each component whose id matches exactly and returns how many matched. Components
// that have no tween to control are counted too.
static int ById(const std::string& id, void (TweenAnimation::*op)()) {
    int n = 0;
    for (TweenAnimation* a : Object::FindObjectsOfType<TweenAnimation>(true))
        if (a->id == id) {
            (a->*op)();
            ++n;
        }
    return n;
}
int TweenAnimation::DOPlayById(const std::string& id) {
    return ById(id, &TweenAnimation::DOPlay);
}
int TweenAnimation::DORestartById(const std::string& id) {
    return ById(id, &TweenAnimation::DORestart);
}
int TweenAnimation::DORewindById(const std::string& id) {
    return ById(id, &TweenAnimation::DORewind);
}
int TweenAnimation::DOKillById(const std::string& id) {
    return ById(id, &TweenAnimation::DOKill);
}

// The completion callbacks and tween() are not registered here; the fields and control methods
// are.
void RegisterTweenAnimationTypes() {
    Register<TweenAnimation>("TweenAnimation")
        .Base<Behaviour>()
        .Doc("An authored tween: type, target, end value, duration, delay, ease, loops, id, auto-play.")
        .Enum<TweenAnimation::AnimationType>("AnimationType", {{"None", 0},
                                                               {"Move", 1},
                                                               {"LocalMove", 2},
                                                               {"Scale", 3},
                                                               {"Color", 4},
                                                               {"Fade", 5},
                                                               {"AnchorPos", 6}})
        .Field("animationType", &TweenAnimation::animationType)
        .Field("target", &TweenAnimation::target)
        .Field("duration", &TweenAnimation::duration)
        .Field("delay", &TweenAnimation::delay)
        .Field("easeType", &TweenAnimation::easeType)
        .Field("loops", &TweenAnimation::loops)
        .Field("loopType", &TweenAnimation::loopType)
        .Field("id", &TweenAnimation::id)
        .Field("autoPlay", &TweenAnimation::autoPlay)
        .Field("autoKill", &TweenAnimation::autoKill)
        .Field("isRelative", &TweenAnimation::isRelative)
        .Field("endValueV3", &TweenAnimation::endValueV3)
        .Field("endValueFloat", &TweenAnimation::endValueFloat)
        .Field("endValueColor", &TweenAnimation::endValueColor)
        .Method("DOPlay", &TweenAnimation::DOPlay)
        .Method("DOPlayForward", &TweenAnimation::DOPlayForward)
        .Method("DOPlayBackwards", &TweenAnimation::DOPlayBackwards)
        .Method("DORestart", &TweenAnimation::DORestart)
        .Method("DORewind", &TweenAnimation::DORewind)
        .Method("DOComplete", &TweenAnimation::DOComplete)
        .Method("DOKill", &TweenAnimation::DOKill)
        .StaticMethod("DOPlayById", &TweenAnimation::DOPlayById, {"id"})
        .StaticMethod("DORestartById", &TweenAnimation::DORestartById, {"id"})
        .StaticMethod("DORewindById", &TweenAnimation::DORewindById, {"id"})
        .StaticMethod("DOKillById", &TweenAnimation::DOKillById, {"id"});
}

}  // namespace platform
