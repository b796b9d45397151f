#pragma once
// Plays animations on numbered tracks over one skeleton data: set or queue an animation per track, mix
// from the previous one, scale time per state and per entry, and tell listeners about starts, completed
// passes, events and ends. Update advances the clocks and fires notifications; Apply poses a skeleton.
//
// Notifications are queued while the state changes and delivered afterwards, so a listener may set,
// queue or clear animations (also on the entry that is notifying) without tearing the state under it.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/skeleton/skeleton_data.h"
#include "platform/skeleton/track_entry.h"

namespace platform {

class Skeleton;

class AnimationState {
public:
    explicit AnimationState(std::shared_ptr<const SkeletonData> data);
    ~AnimationState();

    const SkeletonData& data() const { return *m_Data; }
    const std::shared_ptr<const SkeletonData>& sharedData() const { return m_Data; }

    // Mix seconds between two animations; `defaultMix` for pairs not set.
    float defaultMix = 0.0f;
    void SetMix(std::string_view from, std::string_view to, float seconds);
    float GetMix(const Animation& from, const Animation& to) const;

    float timeScale = 1.0f;

    // The new entry, or null (nothing changes) for an animation the data does not have.
    TrackEntry* SetAnimation(int track, std::string_view name, bool loop);
    TrackEntry* SetAnimation(int track, const Animation& animation, bool loop);
    // Queued after the track's last entry; delay <= 0 starts it when that entry completes (less the mix).
    TrackEntry* AddAnimation(int track, std::string_view name, bool loop, float delay);
    TrackEntry* GetCurrent(int track) const;
    int trackCount() const { return static_cast<int>(m_Tracks.size()); }
    void ClearTrack(int track);
    void ClearTracks();

    void Update(float delta);
    // Poses bones from set-up values and slot colours, then lays each track over the lower ones.
    void Apply(Skeleton& skeleton) const;

    // State-wide listeners, told after the entry's own.
    TrackEntry::Listener onComplete, onEnd;
    TrackEntry::EventListener onEvent;

private:
    enum class Kind { Start, Complete, End, Event };
    struct Note {
        Kind kind;
        std::shared_ptr<TrackEntry> entry;
        SkeletonEvent event;
    };

    std::shared_ptr<TrackEntry> NewEntry(int track, const Animation& animation, bool loop,
                                         const TrackEntry* last);
    void SetCurrent(int track, std::shared_ptr<TrackEntry> entry);
    void QueueEnd(const std::shared_ptr<TrackEntry>& entry);
    void Advance(const std::shared_ptr<TrackEntry>& entry, float from, float to, bool fireEvents);
    void Drain();

    std::shared_ptr<const SkeletonData> m_Data;
    std::map<std::pair<std::string, std::string>, float, std::less<>> m_Mixes;
    std::vector<std::shared_ptr<TrackEntry>> m_Tracks;
    std::vector<Note> m_Notes;
    bool m_Draining = false;
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
};

}  // namespace platform
