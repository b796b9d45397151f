#pragma once
// A mixer asset: a tree of groups and the float parameters it exposes, each driving one group's
// attenuation in decibels (0 full level, -80 silence). JSON:
//   {"groups": [{"name": "Master", "exposed": "Master", "volume": 0,
//                "groups": [{"name": "BGM", "exposed": "BGM"}, ...]}]}
// "exposed" names the group's volume parameter (optional), "volume" its starting level (default 0).
// The groups are registered with the audio engine that is current when the mixer is made.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio_mixer_group.h"
#include "platform/core/object.h"
#include "platform/core/status.h"

namespace platform {

class AudioEngine;

class AudioMixer : public Object {
public:
    // An error for text that is no mixer.
    static Result<std::unique_ptr<AudioMixer>> Parse(std::string_view json, std::string name);
    ~AudioMixer() override;

    // The groups in listing order (each group before the groups beneath it).
    const std::vector<std::unique_ptr<AudioMixerGroup>>& groups() const { return m_Groups; }
    // The groups at or beneath the group path ("Master", "Master/BGM"), in listing order; empty when no
    // group has that path.
    std::vector<AudioMixerGroup*> FindMatchingGroups(std::string_view subPath) const;

    // False when the mixer exposes no parameter of that name.
    bool SetFloat(std::string_view name, float value);
    bool GetFloat(std::string_view name, float& value) const;
    std::optional<float> GetFloat(std::string_view name) const;

private:
    struct Exposed {
        std::string name;
        AudioMixerGroup* group;
        float value;
    };
    AudioMixer() = default;
    Exposed* Find(std::string_view name);

    AudioEngine* m_Engine = nullptr;
    std::vector<std::unique_ptr<AudioMixerGroup>> m_Groups;
    std::vector<Exposed> m_Exposed;
};

}  // namespace platform
