#pragma once
// One animation playing (or queued) on a track of an AnimationState: its clock, its flags and the
// listeners told when it starts, completes a pass, fires an event and ends.
#include <functional>
#include <memory>
#include <vector>

#include "platform/skeleton/animation.h"

namespace platform {

class TrackEntry : public std::enable_shared_from_this<TrackEntry> {
public:
    using Listener = std::function<void(TrackEntry&)>;
    using EventListener = std::function<void(TrackEntry&, const SkeletonEvent&)>;

    const Animation& animation() const { return *m_Animation; }
    int trackIndex() const { return m_TrackIndex; }

    bool loop = false;
    // Played from the last frame to the first; events fire in that order too.
    bool reverse = false;
    // Multiplies the state's time scale for this entry.
    float timeScale = 1.0f;
    // Seconds of the mix from the entry this one replaced.
    float mixDuration = 0.0f;
    // Queued entries wait this many seconds of the previous entry's track time.
    float delay = 0.0f;

    float trackTime() const { return m_TrackTime; }
    void SetTrackTime(float t) { m_TrackTime = m_LastTime = t; }
    // At least one whole pass played.
    bool IsComplete() const { return m_TrackTime >= m_Animation->duration; }
    // Where in the animation the pose is taken, 0..duration (reverse counted from the end).
    float AnimationTime() const;
    float mixTime() const { return m_MixTime; }
    TrackEntry* mixingFrom() const { return m_MixingFrom.get(); }
    TrackEntry* next() const { return m_Next.get(); }

    void OnStart(Listener l) { m_Start.push_back(std::move(l)); }
    void OnComplete(Listener l) { m_Complete.push_back(std::move(l)); }
    void OnEnd(Listener l) { m_End.push_back(std::move(l)); }
    void OnEvent(EventListener l) { m_Event.push_back(std::move(l)); }

private:
    friend class AnimationState;
    const Animation* m_Animation = nullptr;
    int m_TrackIndex = 0;
    float m_TrackTime = 0.0f;
    float m_LastTime = 0.0f;
    float m_MixTime = 0.0f;
    bool m_Ended = false;
    std::shared_ptr<TrackEntry> m_MixingFrom;
    std::shared_ptr<TrackEntry> m_Next;
    std::vector<Listener> m_Start, m_Complete, m_End;
    std::vector<EventListener> m_Event;
};

}  // namespace platform
