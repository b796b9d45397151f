#pragma once
// A sound asset (WAV, OGG, FLAC, MP3 as libsndfile reads them): its length, channels and frequency, and
// the samples the mixer plays, shared with voices that may outlive the asset.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/audio/clip_data.h"
#include "platform/core/object.h"
#include "platform/core/status.h"

namespace platform {

class AudioClip : public Object {
public:
    AudioClip(std::string name, std::shared_ptr<const ClipData> data);
    // Decoded samples (interleaved floats).
    AudioClip(std::string name, int channels, int frequency, std::vector<float> data);
    // An error when the bytes are no sound libsndfile reads.
    static Result<std::unique_ptr<AudioClip>> Decode(std::span<const std::uint8_t> bytes, std::string name);

    // Seconds.
    float length() const { return static_cast<float>(m_Data->length()); }
    // Sample frames per channel.
    int samples() const { return static_cast<int>(m_Data->frames()); }
    int channels() const { return m_Data->channels(); }
    int frequency() const { return m_Data->frequency(); }
    // Long clips are decoded while they play instead of held whole.
    bool streamed() const { return m_Data->streamed(); }
    // Decoded samples; empty for a streamed clip.
    std::span<const float> data() const { return m_Data->samples(); }
    const std::shared_ptr<const ClipData>& clipData() const { return m_Data; }

private:
    std::shared_ptr<const ClipData> m_Data;
};

}  // namespace platform
