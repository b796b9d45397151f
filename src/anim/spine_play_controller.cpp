// The common start of the five play operations, then the callbacks. A failed start logs one of the four
// warnings and changes nothing (position, sorting and CurAnimName stay), so a script can retry.
#include "anim/spine_play_controller.h"

#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/reflect/type_builder.h"
#include "platform/skeleton/animation_state.h"
#include "platform/skeleton/skeleton_graphic.h"
#include "platform/skeleton/skeleton_render_separator.h"
#include "platform/skeleton/skeleton_renderer.h"
#include "platform/skeleton/sorting_group.h"
#include "shell/logger.h"

using namespace platform;

// Copies the configuration and the current action name. The skeleton, separator and sorting group
// references are left out, because they are found or created for each controller by its own plays.
SpinePlayController& SpinePlayController::operator=(const SpinePlayController& o) {
    Behaviour::operator=(o);
    target = o.target;
    m_Animations = o.m_Animations;
    m_CurAnimName = o.m_CurAnimName;
    return *this;
}

SkeletonRenderSeparator* SpinePlayController::separator() const {
    return m_Separator.Get();
}
SortingGroup* SpinePlayController::sortingGroup() const {
    return m_SortingGroup.Get();
}

// The component is stored by its base type, so the animation interface is reached by a cast. The
// result is null until a play has found a skeleton, and callers must check for it.
IAnimationStateComponent* SpinePlayController::Skeleton() const {
    return dynamic_cast<IAnimationStateComponent*>(m_Skeleton.Get());
}

// Resolves the skeleton and the animation first and changes the display only after the checks have
// passed. Returns the new entry, the running one when ignoreRepeat applies, or null after a
// warning. Callbacks are left to the caller, which attaches them to the returned entry.
TrackEntry* SpinePlayController::Start(const std::string& name, bool loop, bool ignoreRepeat) {
    const std::string& self = sceneObject().name();
    SceneObject* t = target.Get();
    if (!t) {
        Logger::WarningFormat("SpinePlayController:Play target is null, obj={0}", self);
        return nullptr;
    }
    if (name.empty()) {
        Logger::WarningFormat("SpinePlayController:Play animationName is empty, obj={0}", self);
        return nullptr;
    }
    // Searched only while no component is held; later plays reuse it without looking at the
    // target's components again. The UI skeleton is preferred over the world-space one.
    if (!m_Skeleton) {
        if (auto* g = t->GetComponent<SkeletonGraphic>())
            m_Skeleton = g;
        else if (auto* r = t->GetComponent<SkeletonRenderer>())
            m_Skeleton = r;
    }
    IAnimationStateComponent* sk = Skeleton();
    AnimationState* state = sk ? sk->animationState() : nullptr;
    if (!state) {
        Logger::WarningFormat(
            "SpinePlayController:Play IAnimationStateComponent AnimationState is invalid, obj={0}, "
            "action={1}",
            self, name);
        return nullptr;
    }
    // An action name is first looked up in the configuration, where the first of several equal
    // names wins. If "sit" is configured with the animation "sit_front", playing "sit" runs
    // "sit_front"; an unconfigured "eat" is taken as the animation's own name.
    const CustomSpineAnimation* config = nullptr;
    for (const auto& a : m_Animations)
        if (a.m_Name == name) {
            config = &a;
            break;
        }
    const std::string& animation = config ? config->m_Animation : name;
    const Animation* anim = state->data().FindAnimation(animation);
    if (!anim) {
        Logger::WarningFormat(
            "SpinePlayController:Play not found animation, obj={0}, action={1}, animation={2}", self, name,
            animation);
        return nullptr;
    }
    // The comparison uses the animation, not the action name. Two actions that share an animation
    // therefore count as a repeat, and the running entry is returned with position, sorting, loop
    // setting and CurAnimName untouched.
    if (ignoreRepeat) {
        TrackEntry* current = state->GetCurrent(0);
        if (current && !current->IsComplete() && current->animation().name == animation) return current;
    }
    // Null for a UI skeleton, which therefore gets no separator and no sorting group; the offset
    // below applies to both kinds.
    auto* world = dynamic_cast<SkeletonRenderer*>(m_Skeleton.Get());
    if (world) ApplySeparator(*world, config);
    // The offset replaces the local position rather than adding to it, so repeated plays do not
    // drift. An unconfigured action leaves the target where the last one put it.
    if (config) t->transform().SetLocalPosition(config->m_Offset);
    m_CurAnimName = name;
    TrackEntry* entry = state->SetAnimation(0, *anim, loop);
    if (world) {
        // The new pose is drawn in this frame.
        world->Update(0.0f);
        world->LateUpdate();
    }
    return entry;
}

// Chooses between two ways of sorting. An action with a separator and a slot name is cut at that
// slot into parts that are sorted one by one, with the sorting group off. Any other action,
// configured or not, has the separator switched off and is sorted as a whole by the group.
void SpinePlayController::ApplySeparator(SkeletonRenderer& renderer, const CustomSpineAnimation* config) {
    if (config && config->m_Separator && !config->m_SlotName.empty()) {
        const std::string& slot = config->m_SlotName;
        renderer.SetSeparatorSlots([&](const std::string& n) { return n == slot; });
        // The name list is rebuilt from the slots just selected, so it agrees with their indexes
        // and is empty when no slot has that name.
        renderer.separatorSlotNames.clear();
        for (int i : renderer.separatorSlots())
            renderer.separatorSlotNames.push_back(renderer.skeleton()->slots()[i].data->name);
        if (SkeletonRenderSeparator* sep = m_Separator.Get()) {
            sep->SetEnabled(true);
            // Restarted by hand so that a separator that was already enabled also takes up the
            // changed slots.
            sep->OnDisable();
            sep->OnEnable();
            int order = config->m_SortingOrder;
            // Parts are spaced 5 apart: a configured order of 10 gives 10, 15 and 20. A missing
            // part still uses up its step, so those after it keep their places.
            for (auto& p : sep->partsRenderers) {
                if (SkeletonPartsRenderer* pr = p.Get()) {
                    pr->SetSortingLayerID(config->m_SortingLayerID);
                    pr->SetSortingOrder(order);
                }
                order += 5;
            }
        } else {
            // The separator is created by the first action that needs it and then kept for later
            // ones, with the same layer, starting order and spacing of 5.
            m_Separator = SkeletonRenderSeparator::AddToSkeletonRenderer(renderer, config->m_SortingLayerID,
                                                                         0, 5, config->m_SortingOrder, true);
        }
        // An enabled group would sort the object as one unit, leaving no room for other objects
        // between the parts.
        SetSortingGroup(false, config);
        return;
    }
    if (SkeletonRenderSeparator* sep = m_Separator.Get()) {
        sep->OnDisable();
        sep->SetEnabled(false);
    }
    SetSortingGroup(true, config);
}

// The group is sought on the controller's own object, not on the target, and added there if
// absent. Layer and order are written even when it is being disabled, and an action without
// configuration resets both to 0.
void SpinePlayController::SetSortingGroup(bool enabled, const CustomSpineAnimation* config) {
    SortingGroup* group = m_SortingGroup.Get();
    if (!group) {
        group = sceneObject().GetComponent<SortingGroup>();
        if (!group) group = sceneObject().AddComponent<SortingGroup>();
        m_SortingGroup = group;
    }
    group->SetEnabled(enabled);
    group->SetSortingLayerID(config ? config->m_SortingLayerID : 0);
    group->SetSortingOrder(config ? config->m_SortingOrder : 0);
}

// Empty callbacks register nothing. The completion callback receives the name of the animation,
// not of the action: for "sit" configured as "sit_front" the script gets "sit_front".
void SpinePlayController::Attach(TrackEntry& entry, LuaDelegateSpinePlayComplated completed,
                                 LuaDelegateAnimationEvent eventCallback) {
    if (completed)
        entry.OnComplete([cb = std::move(completed)](TrackEntry& e) {
            cb.Call("SpinePlayController completed callback ", e.animation().name);
        });
    // Of the event only the string value is passed on; the two numeric arguments are fixed at
    // zero.
    if (eventCallback)
        entry.OnEvent([cb = std::move(eventCallback)](TrackEntry&, const SkeletonEvent& ev) {
            cb.Call("SpinePlayController event callback ", ev.stringValue, 0, 0.0f);
        });
}

// The handle holds a weak pointer, so a script that keeps it does not prolong the entry's life. A
// failed start becomes an empty optional.
static std::optional<SpineTrackEntry> Handle(TrackEntry* e) {
    if (!e) return std::nullopt;
    return SpineTrackEntry{e->weak_from_this()};
}

// True also when the animation was already running and was left to go on.
bool SpinePlayController::Play(const std::string& name, bool loop, LuaDelegateSpinePlayComplated completed,
                               LuaDelegateAnimationEvent eventCallback) {
    return Play_GetTrack(name, loop, std::move(completed), std::move(eventCallback)).has_value();
}

std::optional<SpineTrackEntry> SpinePlayController::Play_GetTrack(const std::string& name, bool loop,
                                                                  LuaDelegateSpinePlayComplated completed,
                                                                  LuaDelegateAnimationEvent eventCallback) {
    // With ignoreRepeat set, the callbacks may be attached to an entry that an earlier call
    // started.
    TrackEntry* e = Start(name, loop, true);
    if (e) Attach(*e, std::move(completed), std::move(eventCallback));
    return Handle(e);
}

bool SpinePlayController::PlayWithRestart(const std::string& name, bool loop,
                                          LuaDelegateSpinePlayComplated completed,
                                          LuaDelegateAnimationEvent eventCallback) {
    return PlayWithRestart_GetTrack(name, loop, std::move(completed), std::move(eventCallback)).has_value();
}

std::optional<SpineTrackEntry> SpinePlayController::PlayWithRestart_GetTrack(
    const std::string& name, bool loop, LuaDelegateSpinePlayComplated completed,
    LuaDelegateAnimationEvent eventCallback) {
    // Without ignoreRepeat a new entry is set even if the same animation is still running, so it
    // begins again.
    TrackEntry* e = Start(name, loop, false);
    if (e) Attach(*e, std::move(completed), std::move(eventCallback));
    return Handle(e);
}

bool SpinePlayController::PlayReverse(const std::string& name, bool loop,
                                      LuaDelegateSpinePlayComplated completed,
                                      LuaDelegateAnimationEvent eventCallback) {
    // A new entry is required here: with ignoreRepeat the reverse flag could land on a running
    // forward entry and turn it round midway.
    TrackEntry* e = Start(name, loop, false);
    if (!e) return false;
    e->reverse = true;
    Attach(*e, std::move(completed), std::move(eventCallback));
    return true;
}

// The speed is the time scale of the whole animation state, so it carries over to later plays. It
// returns false and sets nothing until a play call has found the skeleton.
bool SpinePlayController::SetSpeed(float speed) {
    IAnimationStateComponent* sk = Skeleton();
    AnimationState* state = sk ? sk->animationState() : nullptr;
    if (!state) return false;
    state->timeScale = speed;
    return true;
}

float SpinePlayController::GetSpeed() {
    IAnimationStateComponent* sk = Skeleton();
    AnimationState* state = sk ? sk->animationState() : nullptr;
    // Without a skeleton the answer is 0, the same as for a speed set to 0.
    return state ? state->timeScale : 0.0f;
}

// Asks the target directly, so it works before the first play. The result is empty without a
// target or a UI skeleton on it.
std::optional<std::string> SpinePlayController::GetGraphicStartingAnimName() const {
    SceneObject* t = target.Get();
    SkeletonGraphic* g = t ? t->GetComponent<SkeletonGraphic>() : nullptr;
    if (!g) return std::nullopt;
    return g->startingAnimation;
}

// Looks at configured actions only, so it can return false for a name that Play would still accept
// as a plain animation name.
bool SpinePlayController::CheckHasAnimName(const std::string& name) const {
    for (const auto& a : m_Animations)
        if (a.m_Name == name) return true;
    return false;
}

void RegisterSpinePlayControllerTypes() {
    Register<CustomSpineAnimation>("CustomSpineAnimation")
        .Doc("One configured action: the animation played, the position given and the sorting.")
        .Field("m_Name", &CustomSpineAnimation::m_Name)
        .Field("m_Animation", &CustomSpineAnimation::m_Animation)
        .Field("m_Offset", &CustomSpineAnimation::m_Offset)
        .Field("m_SortingLayerID", &CustomSpineAnimation::m_SortingLayerID)
        .Field("m_SortingOrder", &CustomSpineAnimation::m_SortingOrder)
        .Field("m_Separator", &CustomSpineAnimation::m_Separator)
        .Field("m_SlotName", &CustomSpineAnimation::m_SlotName)
        .Property("Name", &CustomSpineAnimation::Name)
        .Property("Animation", &CustomSpineAnimation::Animation)
        .Property("Offset", &CustomSpineAnimation::Offset)
        .Property("SortingLayerID", &CustomSpineAnimation::SortingLayerID)
        .Property("SortingOrder", &CustomSpineAnimation::SortingOrder)
        .Property("Separator", &CustomSpineAnimation::Separator)
        .Property("SlotName", &CustomSpineAnimation::SlotName);
    // The five play operations share this list, so their parameters must keep the same order;
    // scripts may leave out all but the name.
    const Params play = {"name", {"loop", true}, {"completed", Value()}, {"eventCallback", Value()}};
    Register<SpinePlayController>("SpinePlayController")
        .Base<Behaviour>()
        .Doc("Plays named actions on a skeleton, with completion and event callbacks.")
        .Field("target", &SpinePlayController::target)
        .Field("m_Animations", &SpinePlayController::m_Animations)
        .Property("CurAnimName", &SpinePlayController::CurAnimName, &SpinePlayController::SetCurAnimName)
        .Method("Play", &SpinePlayController::Play, play)
        .Method("Play_GetTrack", &SpinePlayController::Play_GetTrack, play)
        .Method("PlayWithRestart", &SpinePlayController::PlayWithRestart, play)
        .Method("PlayWithRestart_GetTrack", &SpinePlayController::PlayWithRestart_GetTrack, play)
        .Method("PlayReverse", &SpinePlayController::PlayReverse, play)
        .Method("SetSpeed", &SpinePlayController::SetSpeed, {"speed"})
        .Method("GetSpeed", &SpinePlayController::GetSpeed)
        .Method("GetGraphicStartingAnimName", &SpinePlayController::GetGraphicStartingAnimName)
        .Method("CheckHasAnimName", &SpinePlayController::CheckHasAnimName, {"name"});
}
