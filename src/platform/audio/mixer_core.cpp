/*
 * Applies commands to tables of groups and sources and mixes the sources' voices into a stereo
 * buffer. Render works in blocks of up to kBlock frames: AdvanceGroups first settles each group's
 * gain at the block's start and end, then each source multiplies in its volume and the voice's
 * scale, and MixVoice glides between the two results. Voices that reach their end are removed
 * during rendering. Apply and Render share all state without locks, so they must not overlap.
 */
#include "platform/audio/mixer_core.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

constexpr int kBlock = 256;

float DecibelsToGain(float db) {
    if (!(db > -80.0f)) return 0.0f;  // -80 and below (and NaN) are silence
    // -6 dB gives about 0.5; the cap at 20 dB limits the gain to 10.
    return std::pow(10.0f, std::min(db, 20.0f) / 20.0f);
}

}  // namespace

// At 48000 Hz a ramp is 960 frames. The minimum of 1 keeps the step division in SetGroupGain away
// from zero.
MixerCore::MixerCore(int sampleRate)
    : m_Rate(sampleRate), m_RampFrames(std::max(1, static_cast<int>(sampleRate * kRampSeconds))) {
    // Room for one block of eight channels, the most ClipData::Decode accepts, so streaming such
    // clips needs no growth while rendering.
    m_Scratch.resize(static_cast<std::size_t>(kBlock) * 8);
}

MixerCore::~MixerCore() = default;

int MixerCore::voiceCount() const {
    int n = 0;
    for (const auto& [id, s] : m_Sources) n += static_cast<int>(s.voices.size());
    return n;
}

// Null for a negative, unknown or removed id. The pointer goes stale when AddGroup resizes
// m_Groups.
MixerCore::Group* MixerCore::FindGroup(int id) {
    if (id < 0 || id >= static_cast<int>(m_Groups.size()) || !m_Groups[id].live) return nullptr;
    return &m_Groups[id];
}

MixerCore::Voice MixerCore::MakeVoice(std::shared_ptr<const ClipData> clip, float scale, bool oneShot) const {
    Voice v;
    if (clip->streamed())
        v.stream = std::make_unique<ClipStream>(clip, m_Rate);
    else
        v.samples = clip->SamplesAt(m_Rate);
    v.clip = std::move(clip);
    v.scale = scale;
    v.oneShot = oneShot;
    return v;
}

// The first switch handles groups and the making and removing of sources, the second changes to an
// existing source. Takes the command by non-const reference because Play and PlayOneShot move its
// clip out.
void MixerCore::Apply(MixCommand& c) {
    switch (c.op) {
        case MixOp::AddGroup: {
            // Ids index the vector directly, so a high id grows it; the entries in between stay
            // not live.
            if (c.id >= m_Groups.size()) m_Groups.resize(c.id + 1);
            m_Groups[c.id] = Group{};
            m_Groups[c.id].parent = c.arg;
            m_Groups[c.id].live = true;
            break;
        }
        case MixOp::RemoveGroup:
            // The slot stays so that other ids keep their index. Sources still pointing at it then
            // play with a group gain of 1.
            if (Group* g = FindGroup(static_cast<int>(c.id))) g->live = false;
            break;
        case MixOp::SetGroupGain:
            if (Group* g = FindGroup(static_cast<int>(c.id))) {
                g->target = DecibelsToGain(c.value);
                // Starts from the gain reached so far, so a change in mid-ramp does not jump. From
                // 1.0 to 0.5 over 960 frames is about -0.00052 per frame.
                g->step = (g->target - g->gain) / static_cast<float>(m_RampFrames);
            }
            break;
        case MixOp::AddSource:
            m_Sources[c.id] = Source{};
            break;
        case MixOp::RemoveSource:
            m_Sources.erase(c.id);
            break;
        default:
            break;
    }
    // Group commands get here too, and their id may match a source's; the second switch ignores
    // them. Commands for an unknown source are dropped.
    auto it = m_Sources.find(c.id);
    if (it == m_Sources.end()) return;
    Source& s = it->second;
    switch (c.op) {
        case MixOp::SetSourceGroup:
            s.group = c.arg;
            break;
        case MixOp::SetSourceVolume:
            s.volume = std::clamp(c.value, 0.0f, 1.0f);
            break;
        case MixOp::SetSourceLoop:
            s.loop = c.arg != 0;
            break;
        case MixOp::Play: {
            // One-shots survive a Play, and clearing paused lets held ones go on.
            std::erase_if(s.voices, [](const Voice& v) { return !v.oneShot; });
            s.paused = false;
            if (c.clip) s.voices.insert(s.voices.begin(), MakeVoice(std::move(c.clip), 1.0f, false));
            break;
        }
        case MixOp::PlayOneShot:
            if (c.clip) s.voices.push_back(MakeVoice(std::move(c.clip), std::max(0.0f, c.value), true));
            break;
        case MixOp::Pause:
            s.paused = true;
            break;
        case MixOp::UnPause:
            s.paused = false;
            break;
        case MixOp::Stop:
            s.voices.clear();
            s.paused = false;
            break;
        default:
            break;
    }
}

void MixerCore::AdvanceGroups(int frames) {
    for (Group& g : m_Groups) {
        if (!g.live) continue;
        g.ownStart = g.gain;
        if (g.gain != g.target) {
            g.gain += g.step * static_cast<float>(frames);
            // Stops at the target instead of overshooting: a 960-frame ramp in blocks of 256 lands
            // in the fourth. A zero step, from a difference too small to divide, would otherwise
            // never arrive.
            if (g.step == 0.0f || (g.step > 0.0f && g.gain >= g.target) ||
                (g.step < 0.0f && g.gain <= g.target))
                g.gain = g.target;
        }
        g.ownEnd = g.gain;
    }
    // A group sounds at its own level times its parents' (chains are short: master and one level below).
    for (Group& g : m_Groups) {
        if (!g.live) continue;
        g.blockStart = g.ownStart;
        g.blockEnd = g.ownEnd;
        int depth = 0;
        // The depth limit ends the walk if parents form a cycle.
        for (Group* p = FindGroup(g.parent); p && depth < 16; p = FindGroup(p->parent), ++depth) {
            g.blockStart *= p->ownStart;
            g.blockEnd *= p->ownEnd;
        }
    }
}

// Adds to out with the gain going from g0 to g1 across the block; frames must be above 0. The
// voice moves on even when silent, so it is in the right place when its level returns.
bool MixerCore::MixVoice(Voice& v, bool loop, float g0, float g1, float* out, int frames) {
    const int ch = v.clip->channels();
    const float* src = nullptr;
    int avail = 0;
    bool ended = false;
    if (v.stream) {
        if (m_Scratch.size() < static_cast<std::size_t>(frames) * ch) m_Scratch.resize(frames * ch);
        avail = v.stream->Read(m_Scratch.data(), frames, loop);
        src = m_Scratch.data();
        ended = avail < frames;
    } else {
        const auto total = static_cast<std::int64_t>(v.samples.size() / ch);
        // Also keeps the wrap loop below from spinning on pieces of zero frames.
        if (total == 0) return false;
        // A looping voice can finish a block exactly at its end; whether it wraps or stops is
        // decided here by the loop flag of the next block.
        if (v.position >= total) {
            if (!loop) return false;
            v.position = 0;
        }
        avail = static_cast<int>(std::min<std::int64_t>(frames, total - v.position));
        src = v.samples.data() + v.position * ch;
        v.position += avail;
        if (v.position >= total && !loop) ended = true;
    }
    const float dg = (g1 - g0) / static_cast<float>(frames);
    auto mix = [&](const float* from, int count, int offset) {
        if (g0 == 0.0f && g1 == 0.0f) return;
        // Picks up the ramp at this offset, so pieces of a wrapped clip join without a step in
        // level.
        float g = g0 + dg * static_cast<float>(offset);
        float* o = out + static_cast<std::size_t>(offset) * kChannels;
        if (ch == 1) {
            for (int i = 0; i < count; ++i, g += dg) {
                const float x = from[i] * g;
                o[2 * i] += x;
                o[2 * i + 1] += x;
            }
        } else {
            // Clips with more than two channels contribute their first two.
            for (int i = 0; i < count; ++i, g += dg) {
                o[2 * i] += from[i * ch] * g;
                o[2 * i + 1] += from[i * ch + 1] * g;
            }
        }
    };
    mix(src, avail, 0);
    // A looping clip held in memory starts over inside the block.
    if (!v.stream && loop && avail < frames) {
        const auto total = static_cast<int>(v.samples.size() / ch);
        int offset = avail;
        // A 100-frame clip at position 50 fills 256 frames with 50, 100, 100 and 6, leaving
        // position at 6.
        while (offset < frames) {
            const int n = std::min(frames - offset, total);
            mix(v.samples.data(), n, offset);
            offset += n;
            v.position = n;
        }
    }
    return !ended;
}

void MixerCore::Render(float* out, int frames) {
    for (int start = 0; start < frames; start += kBlock) {
        const int n = std::min(kBlock, frames - start);
        float* block = out + static_cast<std::size_t>(start) * kChannels;
        AdvanceGroups(n);
        for (auto& [id, s] : m_Sources) {
            // A source's volume glides over a single block. It is updated before the skip below,
            // so a source that was paused or empty does not resume from an old level.
            const float v0 = s.current;
            s.current = s.volume;
            if (s.paused || s.voices.empty()) continue;
            float gs = 1.0f, ge = 1.0f;
            if (s.group >= 0) {
                if (Group* g = FindGroup(s.group)) {
                    gs = g->blockStart;
                    ge = g->blockEnd;
                }
            }
            for (std::size_t i = 0; i < s.voices.size();) {
                Voice& voice = s.voices[i];
                const bool loop = !voice.oneShot && s.loop;
                if (MixVoice(voice, loop, gs * v0 * voice.scale, ge * s.current * voice.scale, block, n))
                    ++i;
                else
                    s.voices.erase(s.voices.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
}

}  // namespace platform
