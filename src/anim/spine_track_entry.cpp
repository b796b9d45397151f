/*
 * Gives scripts access to a track entry they do not own. Each accessor locks the weak handle for
 * the length of the call, so the entry cannot be freed between the check and the read, and falls
 * back to a neutral value once it has expired.
 */
#include "anim/spine_track_entry.h"

#include "platform/reflect/type_builder.h"

std::string SpineTrackEntry::AnimationName() const {
    auto e = entry.lock();
    return e ? e->animation().name : std::string();
}
// An expired handle counts as complete, so a script polling for the end does not wait forever.
bool SpineTrackEntry::IsComplete() const {
    auto e = entry.lock();
    return !e || e->IsComplete();
}
bool SpineTrackEntry::Reverse() const {
    auto e = entry.lock();
    return e && e->reverse;
}
void SpineTrackEntry::SetReverse(bool reverse) {
    if (auto e = entry.lock()) e->reverse = reverse;
}
// The 0 of an expired handle looks the same as a time scale set to 0; IsValid tells them apart.
float SpineTrackEntry::TimeScale() const {
    auto e = entry.lock();
    return e ? e->timeScale : 0.0f;
}
void SpineTrackEntry::SetTimeScale(float scale) {
    if (auto e = entry.lock()) e->timeScale = scale;
}
float SpineTrackEntry::TrackTime() const {
    auto e = entry.lock();
    return e ? e->trackTime() : 0.0f;
}
bool SpineTrackEntry::Loop() const {
    auto e = entry.lock();
    return e && e->loop;
}

void RegisterSpineTrackEntryTypes() {
    platform::Register<SpineTrackEntry>("TrackEntry")
        .Doc("An animation playing on a track; reads as complete once the state has let it go.")
        .Property("IsValid", &SpineTrackEntry::IsValid)
        .Property("AnimationName", &SpineTrackEntry::AnimationName)
        .Property("IsComplete", &SpineTrackEntry::IsComplete)
        .Property("Reverse", &SpineTrackEntry::Reverse, &SpineTrackEntry::SetReverse)
        .Property("TimeScale", &SpineTrackEntry::TimeScale, &SpineTrackEntry::SetTimeScale)
        .Property("TrackTime", &SpineTrackEntry::TrackTime)
        .Property("Loop", &SpineTrackEntry::Loop);
}
