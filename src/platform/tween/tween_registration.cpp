// What scripts see of the tween library: tween handles (sequences included), the shared scheduler and the
// transform tweens. Sequences are plain Tween values for scripts; the building calls check the kind.
#include <memory>
#include <string>

#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/rect_transform.h"
#include "platform/reflect/type_builder.h"
#include "platform/tween/transform_tweens.h"
#include "platform/tween/tween_manager.h"

namespace platform {
namespace {

// Gives the building calls a Sequence view of a script's Tween. The static cast is valid only
// after the IsSequence test, and the result shares its core with t, so edits through it reach the
// same sequence. An empty handle or a plain tween logs, for example, "Tween.Append: the tween is
// not a sequence" and yields an empty Sequence, which keeps the building call away from a core of
// the wrong kind.
Sequence AsSequence(const Tween& t, const char* operation) {
    if (t.Core() && t.Core()->IsSequence())
        return Sequence(std::static_pointer_cast<detail::SequenceCore>(t.Core()));
    Log::Warning(std::string("Tween.") + operation + ": the tween is not a sequence");
    return Sequence();
}

TweenManager& Shared() {
    return TweenManager::Instance();
}

}  // namespace

// Publishes the enums, the Tween handle and two static classes to scripts. Each parameter list
// gives names and defaults in the order of the C++ parameters, so a changed signature needs its
// list changed as well. C++ default arguments are not part of a function's type, which is why the
// defaults are repeated here and have to be kept equal to the headers by hand.
void RegisterTweenTypes() {
    // The numbers are typed by hand and have to agree with the C++ Ease values, or a script would
    // select another curve. After Unset and Linear come ten families of three in the order In,
    // Out, InOut, so family k starts at 2 + 3k: Quad is k = 1 and takes 5, 6 and 7, and Bounce is
    // k = 9 and ends at 31.
    RegisterEnum<Ease>(
        "Ease",
        {{"Unset", 0},         {"Linear", 1},      {"InSine", 2},     {"OutSine", 3},     {"InOutSine", 4},
         {"InQuad", 5},        {"OutQuad", 6},     {"InOutQuad", 7},  {"InCubic", 8},     {"OutCubic", 9},
         {"InOutCubic", 10},   {"InQuart", 11},    {"OutQuart", 12},  {"InOutQuart", 13}, {"InQuint", 14},
         {"OutQuint", 15},     {"InOutQuint", 16}, {"InExpo", 17},    {"OutExpo", 18},    {"InOutExpo", 19},
         {"InCirc", 20},       {"OutCirc", 21},    {"InOutCirc", 22}, {"InElastic", 23},  {"OutElastic", 24},
         {"InOutElastic", 25}, {"InBack", 26},     {"OutBack", 27},   {"InOutBack", 28},  {"InBounce", 29},
         {"OutBounce", 30},    {"InOutBounce", 31}});
    // Restart has to stay 0, because SetLoops below gives its default loopType by that number.
    RegisterEnum<LoopType>("LoopType", {{"Restart", 0}, {"Yoyo", 1}, {"Incremental", 2}});

    // SetTarget goes through a lambda that accepts an Object*, so scripts group tweens by object,
    // and the same object has to be passed to the manager's Kill or Pause to find the tween again.
    // The defaults shape behaviour: a bare Kill passes complete as false, Goto passes andPlay as
    // false, and Rewind and Restart include the delay.
    Register<Tween>("Tween")
        .Doc("Handle of a tween or sequence; operations on a killed tween do nothing.")
        .Method("IsActive", &Tween::IsActive)
        .Method("IsPlaying", &Tween::IsPlaying)
        .Method("IsComplete", &Tween::IsComplete)
        .Method("IsBackwards", &Tween::IsBackwards)
        .Method("Duration", &Tween::Duration, Params{{"includeLoops", true}})
        .Method("Elapsed", &Tween::Elapsed, Params{{"includeLoops", true}})
        .Method("ElapsedPercentage", &Tween::ElapsedPercentage, Params{{"includeLoops", true}})
        .Method("Delay", &Tween::Delay)
        .Method("Loops", &Tween::Loops)
        .Method("CompletedLoops", &Tween::CompletedLoops)
        .Method("SetEase", &Tween::SetEase, {"ease"})
        .Method("SetDelay", &Tween::SetDelay, {"delay"})
        .Method("SetLoops", &Tween::SetLoops, {"loops", {"loopType", 0}})
        .Method("SetUpdate", &Tween::SetUpdate, {"isIndependentUpdate"})
        .Doc("true: runs on unscaled time.")
        .Method("SetTimeScale", &Tween::SetTimeScale, {"scale"})
        .Method("SetAutoKill", &Tween::SetAutoKill, Params{{"autoKill", true}})
        .Method("SetTarget", [](Tween& t, Object* target) -> Tween& { return t.SetTarget(target); },
                {"target"})
        .Method("OnStart", &Tween::OnStart, {"action"})
        .Method("OnUpdate", &Tween::OnUpdate, {"action"})
        .Method("OnStepComplete", &Tween::OnStepComplete, {"action"})
        .Method("OnComplete", &Tween::OnComplete, {"action"})
        .Method("OnRewind", &Tween::OnRewind, {"action"})
        .Method("OnKill", &Tween::OnKill, {"action"})
        .Method("Play", &Tween::Play)
        .Method("Pause", &Tween::Pause)
        .Method("TogglePause", &Tween::TogglePause)
        .Method("PlayForward", &Tween::PlayForward)
        .Method("PlayBackwards", &Tween::PlayBackwards)
        .Method("Complete", &Tween::Complete)
        .Method("Rewind", &Tween::Rewind, Params{{"includeDelay", true}})
        .Method("Restart", &Tween::Restart, Params{{"includeDelay", true}})
        .Method("Goto", &Tween::Goto, {"to", {"andPlay", false}})
        .Method("Kill", &Tween::Kill, Params{{"complete", false}})
        // Sequence building (sequences only).
        .Method("Append",
                [](Tween& s, const Tween& t) -> Tween& {
                    // The temporary Sequence may end with this statement because it shares the
                    // core of s. Only s is checked; t may be a plain tween or another sequence.
                    AsSequence(s, "Append").Append(t);
                    // Returning s, also after a failed check, lets a script chain building calls
                    // without testing each result.
                    return s;
                },
                {"tween"})
        .Method("Prepend",
                [](Tween& s, const Tween& t) -> Tween& {
                    AsSequence(s, "Prepend").Prepend(t);
                    return s;
                },
                {"tween"})
        .Method("Join",
                [](Tween& s, const Tween& t) -> Tween& {
                    AsSequence(s, "Join").Join(t);
                    return s;
                },
                {"tween"})
        .Method("Insert",
                [](Tween& s, float at, const Tween& t) -> Tween& {
                    // The position comes before the tween, matching the name list below; swapping
                    // one without the other would mislabel both arguments.
                    AsSequence(s, "Insert").Insert(at, t);
                    return s;
                },
                {"atPosition", "tween"})
        .Method("AppendInterval",
                [](Tween& s, float d) -> Tween& {
                    AsSequence(s, "AppendInterval").AppendInterval(d);
                    return s;
                },
                {"interval"})
        .Method("PrependInterval",
                [](Tween& s, float d) -> Tween& {
                    AsSequence(s, "PrependInterval").PrependInterval(d);
                    return s;
                },
                {"interval"})
        .Method("AppendCallback",
                [](Tween& s, TweenCallback c) -> Tween& {
                    // The callback arrives by value and is moved on, which avoids another copy of
                    // whatever it captured.
                    AsSequence(s, "AppendCallback").AppendCallback(std::move(c));
                    return s;
                },
                {"callback"})
        .Method("PrependCallback",
                [](Tween& s, TweenCallback c) -> Tween& {
                    AsSequence(s, "PrependCallback").PrependCallback(std::move(c));
                    return s;
                },
                {"callback"})
        .Method("InsertCallback",
                [](Tween& s, float at, TweenCallback c) -> Tween& {
                    // Position first, as in Insert. The name given to AsSequence should equal the
                    // registered one, since the warning is how a script author finds the failing
                    // call.
                    AsSequence(s, "InsertCallback").InsertCallback(at, std::move(c));
                    return s;
                },
                {"atPosition", "callback"});

    // Scripts get no manager object; each call is forwarded to the shared instance. The lambdas
    // taking Object* rely on the implicit conversion to TweenTarget, so a null object becomes an
    // unset target and the call returns 0, or false for IsTweening. Restart and Rewind take just
    // the target here, which leaves includeDelay at its C++ default of true. timeScale slows or
    // speeds unscaled tweens too.
    Register<TweenManager>("TweenManager")
        .Static()
        .Doc("The shared tween scheduler; it advances in the frame's tween phase.")
        .StaticMethod("Float",
                      [](float from, float to, float duration, std::function<void(float)> onValue) {
                          // An empty onValue is accepted: Float wraps it in a check, so the tween
                          // runs its time without calling anything.
                          return Shared().Float(from, to, duration, std::move(onValue));
                      },
                      {"from", "to", "duration", "onVirtualUpdate"})
        .StaticMethod("CreateSequence", [] { return Tween(Shared().CreateSequence()); })
        .StaticMethod("DelayedCall",
                      [](float delay, TweenCallback callback, bool ignoreTimeScale) {
                          // The registered default of true repeats the header's, so a script's
                          // delayed call also runs while scaled time stands still.
                          return Shared().DelayedCall(delay, std::move(callback), ignoreTimeScale);
                      },
                      {"delay", "callback", {"ignoreTimeScale", true}})
        .StaticMethod("Kill", [](Object* target, bool complete) { return Shared().Kill(target, complete); },
                      {"target", {"complete", false}})
        .StaticMethod(
            "KillAll", [](bool complete) { return Shared().KillAll(complete); }, Params{{"complete", false}})
        .StaticMethod("Complete", [](Object* target) { return Shared().Complete(target); }, {"target"})
        .StaticMethod("CompleteAll", [] { return Shared().CompleteAll(); })
        .StaticMethod("Pause", [](Object* target) { return Shared().Pause(target); }, {"target"})
        .StaticMethod("PauseAll", [] { return Shared().PauseAll(); })
        .StaticMethod("Play", [](Object* target) { return Shared().Play(target); }, {"target"})
        .StaticMethod("PlayAll", [] { return Shared().PlayAll(); })
        .StaticMethod("Restart", [](Object* target) { return Shared().Restart(target); }, {"target"})
        .StaticMethod("Rewind", [](Object* target) { return Shared().Rewind(target); }, {"target"})
        .StaticMethod(
            "IsTweening",
            [](Object* target, bool alsoPlaying) { return Shared().IsTweening(target, alsoPlaying); },
            {"target", {"alsoCheckIfIsPlaying", false}})
        .StaticMethod("TotalPlayingTweens", [] { return Shared().PlayingCount(); })
        .StaticProperty(
            "timeScale", [] { return Shared().TimeScale(); }, [](float s) { Shared().SetTimeScale(s); });

    // The anchor and size tweens need a RectTransform, while the move and scale tweens accept a
    // Transform. Only the RectTransform group has a snapping option, off unless the script asks
    // for it.
    Register<TransformTweens>("TransformTweens")
        .Static()
        .Doc("Tweens of transforms and UI rectangles; each targets its transform.")
        .StaticMethod("DOAnchorPos",
                      [](RectTransform& t, const Vector2& to, float duration, bool snapping) {
                          return TransformTweens::DOAnchorPos(t, to, duration, snapping);
                      },
                      {"target", "endValue", "duration", {"snapping", false}})
        .StaticMethod("DOAnchorPosX",
                      [](RectTransform& t, float to, float duration, bool snapping) {
                          return TransformTweens::DOAnchorPosX(t, to, duration, snapping);
                      },
                      {"target", "endValue", "duration", {"snapping", false}})
        .StaticMethod("DOAnchorPosY",
                      [](RectTransform& t, float to, float duration, bool snapping) {
                          return TransformTweens::DOAnchorPosY(t, to, duration, snapping);
                      },
                      {"target", "endValue", "duration", {"snapping", false}})
        .StaticMethod("DOSizeDelta",
                      [](RectTransform& t, const Vector2& to, float duration, bool snapping) {
                          return TransformTweens::DOSizeDelta(t, to, duration, snapping);
                      },
                      {"target", "endValue", "duration", {"snapping", false}})
        .StaticMethod("DOMove",
                      [](Transform& t, const Vector3& to, float duration) {
                          return TransformTweens::DOMove(t, to, duration);
                      },
                      {"target", "endValue", "duration"})
        .StaticMethod("DOLocalMove",
                      [](Transform& t, const Vector3& to, float duration) {
                          return TransformTweens::DOLocalMove(t, to, duration);
                      },
                      {"target", "endValue", "duration"})
        .StaticMethod("DOScale",
                      [](Transform& t, const Vector3& to, float duration) {
                          // DOScale is registered twice under one name, here with an end value per
                          // axis and below with a single float. The typed lambda parameters decide
                          // which C++ overload is called.
                          return TransformTweens::DOScale(t, to, duration);
                      },
                      {"target", "endValue", "duration"})
        .StaticMethod(
            "DOScale",
            [](Transform& t, float to, float duration) { return TransformTweens::DOScale(t, to, duration); },
            {"target", "endValue", "duration"});
}

}  // namespace platform
