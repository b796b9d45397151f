#pragma once
// The mix itself: groups with attenuation in decibels (ramped, so changes never click), sources with a
// clip and one-shots, rendered to interleaved stereo floats. Owned and driven by one thread at a time.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/audio/clip_stream.h"
#include "platform/audio/mix_command.h"

namespace platform {

class MixerCore {
public:
    static constexpr int kChannels = 2;
    // Level changes of groups and sources glide over this long.
    static constexpr double kRampSeconds = 0.02;

    explicit MixerCore(int sampleRate);
    ~MixerCore();
    MixerCore(const MixerCore&) = delete;
    MixerCore& operator=(const MixerCore&) = delete;

    // Everything but Advance and Quit, which the driver handles.
    void Apply(MixCommand& command);
    // Adds `frames` frames of the mix to `out` (interleaved stereo, cleared by the caller).
    void Render(float* out, int frames);

    int sampleRate() const { return m_Rate; }
    int voiceCount() const;

private:
    struct Voice {
        std::shared_ptr<const ClipData> clip;
        std::span<const float> samples;  // at the output rate; empty when streamed
        std::unique_ptr<ClipStream> stream;
        std::int64_t position = 0;
        float scale = 1.0f;
        bool oneShot = false;
    };
    struct Group {
        int parent = -1;
        float gain = 1.0f;                         // linear, now
        float target = 1.0f;                       // linear, wanted
        float step = 0.0f;                         // per frame while ramping
        float ownStart = 1.0f, ownEnd = 1.0f;      // this group's gain over the block being rendered
        float blockStart = 1.0f, blockEnd = 1.0f;  // with its parents'
        bool live = false;
    };
    struct Source {
        int group = -1;
        float volume = 1.0f;
        float current = 1.0f;
        bool loop = false;
        bool paused = false;
        std::vector<Voice> voices;  // the clip (not one-shot) first when there is one
    };

    Voice MakeVoice(std::shared_ptr<const ClipData> clip, float scale, bool oneShot) const;
    // Mixes one voice into out; false when it reached its end.
    bool MixVoice(Voice& v, bool loop, float g0, float g1, float* out, int frames);
    void AdvanceGroups(int frames);
    Group* FindGroup(int id);

    int m_Rate;
    int m_RampFrames;
    std::vector<Group> m_Groups;  // by id
    std::unordered_map<std::uint32_t, Source> m_Sources;
    std::vector<float> m_Scratch;
};

}  // namespace platform
