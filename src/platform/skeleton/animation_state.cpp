// Track clocks and notifications. Events are found by comparing the pass position before and after an
// update, pass by pass, so an update that skips past an event (or over whole loops) still fires every
// event once per pass it crossed, with a complete notification at the end of each pass, in order. A pass
// covers [start, end) and includes its end only when the update runs past it, so a key on the last frame
// fires once and the next pass starts clean at 0.
#include "platform/skeleton/animation_state.h"

#include <algorithm>
#include <cmath>

#include "platform/skeleton/skeleton.h"

namespace platform {

float TrackEntry::AnimationTime() const {
    float d = m_Animation->duration;
    float t = m_TrackTime;
    if (d <= 0.0f) return 0.0f;
    if (loop) {
        t = std::fmod(t, d);
        // The end of a whole pass shows the last frame, not the first.
        if (t == 0.0f && m_TrackTime > 0.0f) t = d;
    } else {
        t = std::min(t, d);
    }
    return reverse ? d - t : t;
}

AnimationState::AnimationState(std::shared_ptr<const SkeletonData> data) : m_Data(std::move(data)) {}

AnimationState::~AnimationState() {
    *m_Alive = false;
}

void AnimationState::SetMix(std::string_view from, std::string_view to, float seconds) {
    m_Mixes[{std::string(from), std::string(to)}] = seconds;
}

float AnimationState::GetMix(const Animation& from, const Animation& to) const {
    auto it = m_Mixes.find(std::pair<std::string, std::string>(from.name, to.name));
    return it == m_Mixes.end() ? defaultMix : it->second;
}

TrackEntry* AnimationState::GetCurrent(int track) const {
    return track >= 0 && track < static_cast<int>(m_Tracks.size()) ? m_Tracks[track].get() : nullptr;
}

std::shared_ptr<TrackEntry> AnimationState::NewEntry(int track, const Animation& animation, bool loop,
                                                     const TrackEntry* last) {
    auto e = std::make_shared<TrackEntry>();
    e->m_Animation = &animation;
    e->m_TrackIndex = track;
    e->loop = loop;
    e->mixDuration = last ? GetMix(*last->m_Animation, animation) : 0.0f;
    return e;
}

TrackEntry* AnimationState::SetAnimation(int track, std::string_view name, bool loop) {
    const Animation* a = m_Data->FindAnimation(name);
    return a ? SetAnimation(track, *a, loop) : nullptr;
}

TrackEntry* AnimationState::SetAnimation(int track, const Animation& animation, bool loop) {
    if (track < 0) return nullptr;
    if (track >= static_cast<int>(m_Tracks.size())) m_Tracks.resize(track + 1);
    std::shared_ptr<TrackEntry> current = m_Tracks[track];
    if (current) current->m_Next.reset();  // queued entries never started: dropped without notice
    auto e = NewEntry(track, animation, loop, current.get());
    SetCurrent(track, e);
    Drain();
    return e.get();
}

void AnimationState::SetCurrent(int track, std::shared_ptr<TrackEntry> entry) {
    std::shared_ptr<TrackEntry> from = std::move(m_Tracks[track]);
    if (from) {
        // A mix replaces a mix: the oldest entry stops being drawn now.
        if (from->m_MixingFrom) {
            QueueEnd(from->m_MixingFrom);
            from->m_MixingFrom.reset();
        }
        if (entry->mixDuration > 0.0f) {
            entry->m_MixingFrom = from;
        } else {
            QueueEnd(from);
        }
    }
    m_Tracks[track] = entry;
    m_Notes.push_back({Kind::Start, entry, {}});
}

void AnimationState::QueueEnd(const std::shared_ptr<TrackEntry>& entry) {
    if (entry->m_Ended) return;
    entry->m_Ended = true;
    m_Notes.push_back({Kind::End, entry, {}});
}

TrackEntry* AnimationState::AddAnimation(int track, std::string_view name, bool loop, float delay) {
    const Animation* a = m_Data->FindAnimation(name);
    if (!a || track < 0) return nullptr;
    TrackEntry* last = GetCurrent(track);
    if (!last) {
        TrackEntry* e = SetAnimation(track, *a, loop);
        e->delay = std::max(0.0f, delay);
        return e;
    }
    while (last->m_Next) last = last->m_Next.get();
    auto e = NewEntry(track, *a, loop, last);
    if (delay <= 0.0f) {
        // When the last entry completes (its next whole pass for a loop), less the mix, plus the offset.
        float d = last->m_Animation->duration;
        float end = d;
        if (last->loop && d > 0.0f) end = d * (1.0f + std::floor(last->m_TrackTime / d));
        delay = std::max(0.0f, end + delay - e->mixDuration);
    }
    e->delay = delay;
    last->m_Next = e;
    return e.get();
}

void AnimationState::ClearTrack(int track) {
    TrackEntry* current = GetCurrent(track);
    if (!current) return;
    std::shared_ptr<TrackEntry> e = std::move(m_Tracks[track]);
    e->m_Next.reset();
    for (auto f = e; f; f = f->m_MixingFrom) QueueEnd(f);
    Drain();
}

void AnimationState::ClearTracks() {
    bool draining = m_Draining;
    m_Draining = true;  // one delivery after every track is cleared
    for (int i = 0; i < static_cast<int>(m_Tracks.size()); ++i) ClearTrack(i);
    m_Tracks.clear();
    m_Draining = draining;
    Drain();
}

void AnimationState::Advance(const std::shared_ptr<TrackEntry>& e, float from, float to, bool fireEvents) {
    const Animation& a = *e->m_Animation;
    float d = a.duration;
    auto passEvents = [&](float lo, float hi, bool inclusiveEnd) {
        if (!fireEvents) return;
        // Position in the pass of each key: forward its time, reverse its distance from the end.
        auto fire = [&](const EventKey& k) {
            float pos = e->reverse ? d - k.time : k.time;
            if (pos >= lo && (pos < hi || (inclusiveEnd && pos <= hi))) {
                SkeletonEvent ev{&m_Data->events[k.event], k.time, k.stringValue, k.intValue, k.floatValue};
                m_Notes.push_back({Kind::Event, e, std::move(ev)});
            }
        };
        if (e->reverse)
            for (auto k = a.events.rbegin(); k != a.events.rend(); ++k) fire(*k);
        else
            for (const EventKey& k : a.events) fire(k);
    };
    if (to <= from) return;
    if (d <= 0.0f) {
        if (from <= 0.0f) {
            passEvents(0.0f, 0.0f, true);
            m_Notes.push_back({Kind::Complete, e, {}});
        }
        return;
    }
    if (!e->loop) {
        if (from >= d) return;
        bool ends = to >= d;
        passEvents(from, std::min(to, d), ends);
        if (ends) m_Notes.push_back({Kind::Complete, e, {}});
        return;
    }
    for (float pass = std::floor(from / d); pass * d < to; pass += 1.0f) {
        float start = pass * d;
        float lo = std::max(from, start) - start;
        bool ends = to >= start + d;
        passEvents(lo, std::min(to - start, d), ends);
        if (ends) m_Notes.push_back({Kind::Complete, e, {}});
    }
}

void AnimationState::Update(float delta) {
    bool draining = m_Draining;
    m_Draining = true;
    float scaled = std::max(0.0f, delta * timeScale);
    for (int i = 0; i < static_cast<int>(m_Tracks.size()); ++i) {
        std::shared_ptr<TrackEntry> e = m_Tracks[i];
        if (!e) continue;
        float step = scaled * std::max(0.0f, e->timeScale);
        if (e->delay > 0.0f) {
            e->delay -= step;
            if (e->delay > 0.0f) continue;
            step = -e->delay;
            e->delay = 0.0f;
        }
        float before = e->m_TrackTime;
        e->m_LastTime = before;
        e->m_TrackTime += step;
        Advance(e, before, e->m_TrackTime, true);
        if (auto from = e->m_MixingFrom) {
            from->m_TrackTime += scaled * std::max(0.0f, from->timeScale);
            e->m_MixTime += scaled;
            if (e->m_MixTime >= e->mixDuration) {
                QueueEnd(from);
                e->m_MixingFrom.reset();
            }
        }
        // A queued entry takes over once the current one has played its delay, keeping the excess time.
        if (std::shared_ptr<TrackEntry> next = e->m_Next; next && e->m_TrackTime >= next->delay) {
            float excess = e->m_TrackTime - next->delay;
            next->delay = 0.0f;
            e->m_Next.reset();
            next->m_TrackTime = next->m_LastTime = 0.0f;
            SetCurrent(i, next);
            next->m_TrackTime = excess * std::max(0.0f, next->timeScale);
            Advance(next, 0.0f, next->m_TrackTime, true);
            if (next->m_MixingFrom) next->m_MixTime = excess;
        }
    }
    m_Draining = draining;
    Drain();
}

void AnimationState::Apply(Skeleton& skeleton) const {
    skeleton.SetBonesToSetupPose();
    // By index into the shared data rather than through each slot's pointer: no dependent load per slot.
    const SlotData* setup = skeleton.data().slots.data();
    auto& slots = skeleton.slots();
    for (std::size_t i = 0; i < slots.size(); ++i) slots[i].color = setup[i].color;
    for (const auto& e : m_Tracks) {
        if (!e || e->delay > 0.0f) continue;
        if (const TrackEntry* from = e->m_MixingFrom.get()) {
            float alpha = e->mixDuration > 0.0f ? std::min(1.0f, e->m_MixTime / e->mixDuration) : 1.0f;
            // The older pose is laid down first; discrete changes follow whichever side weighs more.
            from->m_Animation->Apply(skeleton, from->AnimationTime(), 1.0f, alpha < 0.5f);
            e->m_Animation->Apply(skeleton, e->AnimationTime(), alpha, alpha >= 0.5f);
        } else {
            e->m_Animation->Apply(skeleton, e->AnimationTime(), 1.0f, true);
        }
    }
}

void AnimationState::Drain() {
    if (m_Draining) return;
    m_Draining = true;
    std::shared_ptr<bool> alive = m_Alive;
    while (*alive && !m_Notes.empty()) {
        std::vector<Note> notes;
        notes.swap(m_Notes);
        for (Note& n : notes) {
            if (!*alive) return;
            TrackEntry& e = *n.entry;
            switch (n.kind) {
                case Kind::Start:
                    for (auto l : std::vector(e.m_Start)) l(e);
                    break;
                case Kind::Complete:
                    for (auto l : std::vector(e.m_Complete)) l(e);
                    if (*alive && onComplete) onComplete(e);
                    break;
                case Kind::End:
                    for (auto l : std::vector(e.m_End)) l(e);
                    if (*alive && onEnd) onEnd(e);
                    break;
                case Kind::Event:
                    for (auto l : std::vector(e.m_Event)) l(e, n.event);
                    if (*alive && onEvent) onEvent(e, n.event);
                    break;
            }
        }
    }
    if (*alive) m_Draining = false;
}

}  // namespace platform
