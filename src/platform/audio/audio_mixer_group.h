#pragma once
// One group of a mixer: sources output to it; its level (and its parents') scales what they play.
#include <cstdint>
#include <string>

#include "platform/core/object.h"

namespace platform {

class AudioMixer;

class AudioMixerGroup : public Object {
public:
    AudioMixerGroup(AudioMixer* mixer, AudioMixerGroup* parent, std::string name, std::uint32_t engineId);

    AudioMixer* audioMixer() const { return m_Mixer; }
    AudioMixerGroup* parent() const { return m_Parent; }
    // Names from the root down, joined with "/" ("Master/BGM").
    const std::string& path() const { return m_Path; }
    std::uint32_t engineId() const { return m_EngineId; }

private:
    AudioMixer* m_Mixer;
    AudioMixerGroup* m_Parent;
    std::string m_Path;
    std::uint32_t m_EngineId;
};

}  // namespace platform
