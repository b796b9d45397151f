/*
 * Turns the bytes of an encoded sound into an AudioClip of interleaved float samples. Decode gives
 * libsndfile a callback table over a MemoryReader on its own stack, checks the declared format,
 * then reads block by block until no frames come. The reader and the caller's bytes have to stay
 * in place until sf_close, since the callbacks work on them directly.
 */
#include "platform/content/audio_clip.h"

#include "platform/reflect/type_builder.h"

#include <sndfile.h>

#include <cstring>

namespace platform {

namespace {

// libsndfile reads through these callbacks straight from the bundle's bytes.
struct MemoryReader {
    std::span<const std::uint8_t> bytes;
    sf_count_t pos = 0;
};

sf_count_t GetLength(void* user) {
    return static_cast<sf_count_t>(static_cast<MemoryReader*>(user)->bytes.size());
}

sf_count_t Seek(sf_count_t offset, int whence, void* user) {
    auto* r = static_cast<MemoryReader*>(user);
    sf_count_t size = static_cast<sf_count_t>(r->bytes.size());
    // With 100 bytes and pos 40, an offset of -10 leads to 30 from SEEK_CUR and to 90 from
    // SEEK_END. A target of 100, the very end, is accepted, and Read then returns 0.
    sf_count_t target = whence == SEEK_SET ? offset : whence == SEEK_CUR ? r->pos + offset : size + offset;
    if (target < 0 || target > size) return -1;
    r->pos = target;
    return r->pos;
}

sf_count_t Read(void* out, sf_count_t count, void* user) {
    auto* r = static_cast<MemoryReader*>(user);
    sf_count_t left = static_cast<sf_count_t>(r->bytes.size()) - r->pos;
    sf_count_t n = count < left ? count : left;
    if (n <= 0) return 0;
    std::memcpy(out, r->bytes.data() + r->pos, static_cast<std::size_t>(n));
    r->pos += n;
    return n;
}

sf_count_t Write(const void*, sf_count_t, void*) {
    return 0;
}
sf_count_t Tell(void* user) {
    return static_cast<MemoryReader*>(user)->pos;
}

}  // namespace

AudioClip::AudioClip(std::string name, int channels, int frequency, std::vector<float> data)
    : m_Channels(channels), m_Frequency(frequency), m_Data(std::move(data)) {
    SetName(std::move(name));
}

// 88200 frames at 44100 Hz give 2.0 seconds; a rate of zero gives 0 instead of a division by zero.
float AudioClip::length() const {
    return m_Frequency > 0 ? static_cast<float>(samples()) / static_cast<float>(m_Frequency) : 0.0f;
}

std::unique_ptr<AudioClip> AudioClip::Decode(std::span<const std::uint8_t> bytes, std::string name,
                                             std::string* error) {
    MemoryReader reader{bytes, 0};
    SF_VIRTUAL_IO io{&GetLength, &Seek, &Read, &Write, &Tell};
    SF_INFO info;
    // libsndfile expects the format field to be zero when it opens a file for reading, raw data
    // aside.
    std::memset(&info, 0, sizeof info);
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &reader);
    if (!file) {
        // A failed open leaves no handle, so the null argument asks for the error of that open.
        if (error) *error = "audio clip " + name + ": " + sf_strerror(nullptr);
        return nullptr;
    }
    // Ten minutes of eight channels at 192 kHz bounds what a declared length may make us allocate.
    constexpr sf_count_t kMaxFrames = 192000LL * 600;
    if (info.channels <= 0 || info.channels > 8 || info.samplerate <= 0 || info.frames < 0 ||
        info.frames > kMaxFrames) {
        sf_close(file);
        if (error) *error = "audio clip " + name + ": unsupported channel count, rate or length";
        return nullptr;
    }
    std::vector<float> data;
    data.reserve(static_cast<std::size_t>(info.frames) * info.channels);
    // sf_readf_float counts frames, not samples: 4096 stereo frames fill 8192 floats, which is
    // also why got is multiplied by the channel count below.
    std::vector<float> chunk(4096 * static_cast<std::size_t>(info.channels));
    for (;;) {
        sf_count_t got = sf_readf_float(file, chunk.data(), 4096);
        if (got <= 0) break;
        data.insert(data.end(), chunk.begin(), chunk.begin() + got * info.channels);
        // The declared length only sized the reserve; this ends a stream that yields more frames
        // than the bound.
        if (static_cast<sf_count_t>(data.size()) > kMaxFrames * info.channels) break;
    }
    sf_close(file);
    return std::make_unique<AudioClip>(std::move(name), info.channels, info.samplerate, std::move(data));
}

void RegisterAudioClipTypes() {
    Register<AudioClip>("AudioClip")
        .Base<Object>()
        .Doc("Decoded sound: length in seconds, sample frames, channels and frequency.")
        .Property("length", &AudioClip::length)
        .Property("samples", &AudioClip::samples)
        .Property("channels", &AudioClip::channels)
        .Property("frequency", &AudioClip::frequency);
}

}  // namespace platform
