#pragma once
// Plays named actions on the skeleton of `target`: the action table maps an action to an animation, a
// position and a sorting (split at a slot through a render separator, or the whole object as a sorting
// group). Completion and event callbacks go to the entry the play returns, each time the runtime reports.
#include <optional>
#include <string>
#include <vector>

#include "anim/custom_spine_animation.h"
#include "anim/spine_track_entry.h"
#include "lua/lua_delegates.h"
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

namespace platform {
class IAnimationStateComponent;
class SkeletonRenderer;
class SkeletonRenderSeparator;
class SortingGroup;
class TrackEntry;
}  // namespace platform

class SpinePlayController : public platform::Behaviour {
public:
    SpinePlayController() = default;
    SpinePlayController& operator=(const SpinePlayController& o);

    platform::Ref<platform::SceneObject> target;
    std::vector<CustomSpineAnimation> m_Animations;

    const std::string& CurAnimName() const { return m_CurAnimName; }
    void SetCurAnimName(std::string name) { m_CurAnimName = std::move(name); }

    bool Play(const std::string& name, bool loop = true, LuaDelegateSpinePlayComplated completed = {},
              LuaDelegateAnimationEvent eventCallback = {});
    std::optional<SpineTrackEntry> Play_GetTrack(const std::string& name, bool loop = true,
                                                 LuaDelegateSpinePlayComplated completed = {},
                                                 LuaDelegateAnimationEvent eventCallback = {});
    bool PlayWithRestart(const std::string& name, bool loop = true,
                         LuaDelegateSpinePlayComplated completed = {},
                         LuaDelegateAnimationEvent eventCallback = {});
    std::optional<SpineTrackEntry> PlayWithRestart_GetTrack(const std::string& name, bool loop = true,
                                                            LuaDelegateSpinePlayComplated completed = {},
                                                            LuaDelegateAnimationEvent eventCallback = {});
    bool PlayReverse(const std::string& name, bool loop = true, LuaDelegateSpinePlayComplated completed = {},
                     LuaDelegateAnimationEvent eventCallback = {});

    bool SetSpeed(float speed);
    float GetSpeed();
    std::optional<std::string> GetGraphicStartingAnimName() const;
    bool CheckHasAnimName(const std::string& name) const;

    // The components the controller made or found (tests and scripts inspect them).
    platform::SkeletonRenderSeparator* separator() const;
    platform::SortingGroup* sortingGroup() const;

private:
    platform::TrackEntry* Start(const std::string& name, bool loop, bool ignoreRepeat);
    platform::IAnimationStateComponent* Skeleton() const;
    void ApplySeparator(platform::SkeletonRenderer& renderer, const CustomSpineAnimation* config);
    void SetSortingGroup(bool enabled, const CustomSpineAnimation* config);
    static void Attach(platform::TrackEntry& entry, LuaDelegateSpinePlayComplated completed,
                       LuaDelegateAnimationEvent eventCallback);

    std::string m_CurAnimName;
    platform::Ref<platform::Component> m_Skeleton;  // the IAnimationStateComponent found at the first play
    platform::Ref<platform::SkeletonRenderSeparator> m_Separator;
    platform::Ref<platform::SortingGroup> m_SortingGroup;
};
