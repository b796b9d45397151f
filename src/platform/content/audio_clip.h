#pragma once
// Decoded sound (WAV, OGG and the other formats libsndfile reads): interleaved float samples.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/core/object.h"

namespace platform {

class AudioClip : public Object {
public:
    AudioClip(std::string name, int channels, int frequency, std::vector<float> data);
    static std::unique_ptr<AudioClip> Decode(std::span<const std::uint8_t> bytes, std::string name,
                                             std::string* error);

    // Seconds.
    float length() const;
    // Sample frames per channel.
    int samples() const { return m_Channels > 0 ? static_cast<int>(m_Data.size() / m_Channels) : 0; }
    int channels() const { return m_Channels; }
    int frequency() const { return m_Frequency; }
    std::span<const float> data() const { return m_Data; }

private:
    int m_Channels = 0;
    int m_Frequency = 0;
    std::vector<float> m_Data;
};

}  // namespace platform
