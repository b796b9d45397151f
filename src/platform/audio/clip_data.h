#pragma once
// The samples behind an audio clip, shared by the main thread and the mixer. Short clips are decoded whole
// into interleaved floats; long ones keep their encoded bytes and are decoded while they play.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>
#include "platform/core/status.h"

namespace platform {

class ClipData {
public:
    // Clips longer than this many seconds are streamed by default.
    static constexpr double kStreamAboveSeconds = 10.0;

    // Reads a WAV, OGG, FLAC or MP3 file image; an error when libsndfile cannot read it.
    static Result<std::shared_ptr<const ClipData>> Decode(std::span<const std::uint8_t> bytes,
                                                          const std::string& name,
                                                          double streamAboveSeconds = kStreamAboveSeconds);
    // Already decoded samples (never streamed).
    static std::shared_ptr<const ClipData> FromSamples(int channels, int frequency,
                                                       std::vector<float> samples);

    int channels() const { return m_Channels; }
    int frequency() const { return m_Frequency; }
    std::int64_t frames() const { return m_Frames; }
    bool streamed() const { return m_Streamed; }
    double length() const { return m_Frequency > 0 ? static_cast<double>(m_Frames) / m_Frequency : 0.0; }
    // Frames the clip lasts at an output rate.
    std::int64_t FramesAt(int rate) const;

    // Interleaved samples at their own rate; empty for a streamed clip.
    std::span<const float> samples() const { return m_Samples; }
    // The samples converted to `rate` (FramesAt(rate) frames), made once per rate and kept. Empty for a
    // streamed clip. Safe from any thread.
    std::span<const float> SamplesAt(int rate) const;
    // The encoded file image of a streamed clip.
    std::span<const std::uint8_t> encoded() const { return m_Encoded; }

private:
    int m_Channels = 0;
    int m_Frequency = 0;
    std::int64_t m_Frames = 0;
    bool m_Streamed = false;
    std::vector<float> m_Samples;
    std::vector<std::uint8_t> m_Encoded;
    mutable std::mutex m_ConvertedLock;
    mutable std::map<int, std::vector<float>> m_Converted;
};

}  // namespace platform
