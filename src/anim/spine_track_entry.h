#pragma once
// A track entry as scripts hold it: a weak handle that reads as finished (and ignores writes) once the
// animation state has let the entry go, so a script keeping it never touches freed memory.
#include <memory>
#include <string>

#include "platform/skeleton/track_entry.h"

struct SpineTrackEntry {
    std::weak_ptr<platform::TrackEntry> entry;

    platform::TrackEntry* Get() const { return entry.lock().get(); }
    bool IsValid() const { return !entry.expired(); }
    std::string AnimationName() const;
    bool IsComplete() const;
    bool Reverse() const;
    void SetReverse(bool reverse);
    float TimeScale() const;
    void SetTimeScale(float scale);
    float TrackTime() const;
    bool Loop() const;
};
