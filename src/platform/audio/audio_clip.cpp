/*
 * Builds clips around shared, constant sample data, which is handed in, wrapped from interleaved
 * floats or decoded from a sound file's bytes, and registers the clip's getters for reflection.
 */
#include "platform/audio/audio_clip.h"

#include "platform/reflect/type_builder.h"

namespace platform {

AudioClip::AudioClip(std::string name, std::shared_ptr<const ClipData> data) : m_Data(std::move(data)) {
    SetName(std::move(name));
}

AudioClip::AudioClip(std::string name, int channels, int frequency, std::vector<float> data)
    : AudioClip(std::move(name), ClipData::FromSamples(channels, frequency, std::move(data))) {}

Result<std::unique_ptr<AudioClip>> AudioClip::Decode(std::span<const std::uint8_t> bytes, std::string name) {
    // The name goes to the decoder first and is moved into the clip only at the end. On failure
    // the decoder's status is passed on and no clip is made.
    auto data = ClipData::Decode(bytes, name);
    if (!data) return data.status();
    return std::make_unique<AudioClip>(std::move(name), std::move(*data));
}

void RegisterAudioClipTypes() {
    Register<AudioClip>("AudioClip")
        .Base<Object>()
        .Doc("Sound asset: length in seconds, sample frames, channels and frequency.")
        .Property("length", &AudioClip::length)
        .Property("samples", &AudioClip::samples)
        .Property("channels", &AudioClip::channels)
        .Property("frequency", &AudioClip::frequency);
}

}  // namespace platform
