#pragma once
// Listening to what the mixer wrote: a WAV file read back with libsndfile and measured per window (RMS in
// dBFS, per channel), onsets and offsets of sound, and the largest sample step (a click shows as a jump).
// Also makes test clips: sine tones written as WAV, FLAC, OGG or MP3 file images.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace audio_test {

struct Wav {
    int rate = 0;
    int channels = 0;
    std::vector<float> samples;  // interleaved

    double seconds() const { return rate > 0 ? static_cast<double>(frames()) / rate : 0.0; }
    std::int64_t frames() const {
        return channels > 0 ? static_cast<std::int64_t>(samples.size()) / channels : 0;
    }

    // RMS over [t0, t1) in dBFS (-200 for digital silence); channel -1 averages both.
    double RmsDb(double t0, double t1, int channel = -1) const {
        const std::int64_t a = std::clamp<std::int64_t>(static_cast<std::int64_t>(t0 * rate), 0, frames());
        const std::int64_t b = std::clamp<std::int64_t>(static_cast<std::int64_t>(t1 * rate), a, frames());
        double sum = 0.0;
        std::int64_t n = 0;
        for (std::int64_t i = a; i < b; ++i)
            for (int c = 0; c < channels; ++c) {
                if (channel >= 0 && c != channel) continue;
                const double x = samples[static_cast<std::size_t>(i * channels + c)];
                sum += x * x;
                ++n;
            }
        if (n == 0 || sum <= 0.0) return -200.0;
        return 10.0 * std::log10(sum / static_cast<double>(n));
    }
    // Start of the first 10 ms window at or after `from` louder than thresholdDb; -1 when none.
    double OnsetAfter(double from, double thresholdDb = -60.0) const {
        for (double t = from; t + 0.01 <= seconds(); t += 0.005)
            if (RmsDb(t, t + 0.01) > thresholdDb) return t;
        return -1.0;
    }
    // Start of the first 10 ms window at or after `from` quieter than thresholdDb; -1 when none.
    double OffsetAfter(double from, double thresholdDb = -60.0) const {
        for (double t = from; t + 0.01 <= seconds(); t += 0.005)
            if (RmsDb(t, t + 0.01) <= thresholdDb) return t;
        return -1.0;
    }
    // Largest change between neighbouring samples of a channel over [t0, t1).
    double MaxStep(double t0, double t1, int channel = 0) const {
        const std::int64_t a = std::max<std::int64_t>(1, static_cast<std::int64_t>(t0 * rate));
        const std::int64_t b = std::min<std::int64_t>(frames(), static_cast<std::int64_t>(t1 * rate));
        double m = 0.0;
        for (std::int64_t i = a; i < b; ++i)
            m = std::max(m, std::abs(static_cast<double>(samples[i * channels + channel]) -
                                     samples[(i - 1) * channels + channel]));
        return m;
    }
};

inline Wav ReadWav(const std::filesystem::path& file) {
    SF_INFO info{};
    SNDFILE* f = sf_open(file.c_str(), SFM_READ, &info);
    if (!f) throw std::runtime_error("cannot read " + file.string() + ": " + sf_strerror(nullptr));
    Wav w;
    w.rate = info.samplerate;
    w.channels = info.channels;
    w.samples.resize(static_cast<std::size_t>(info.frames) * info.channels);
    sf_readf_float(f, w.samples.data(), info.frames);
    sf_close(f);
    return w;
}

// dBFS of a full-period sine of this amplitude.
inline double SineDb(double amplitude) {
    return 20.0 * std::log10(amplitude / std::numbers::sqrt2);
}

// Interleaved sine samples; channel mask 1 = left, 2 = right, 3 = both (ignored for mono).
inline std::vector<float> Sine(int rate, int channels, double seconds, double hz, double amplitude,
                               int mask = 3) {
    const auto frames = static_cast<std::size_t>(seconds * rate);
    std::vector<float> out(frames * channels);
    for (std::size_t i = 0; i < frames; ++i) {
        const float x = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hz * i / rate));
        for (int c = 0; c < channels; ++c)
            out[i * channels + c] = channels == 1 || (mask >> c) & 1 ? x : 0.0f;
    }
    return out;
}

// The samples as a file image of the format (SF_FORMAT_WAV | SF_FORMAT_PCM_16, ...); empty when this
// libsndfile cannot write it.
inline std::string Encode(const std::vector<float>& samples, int rate, int channels, int format) {
    const auto tmp = std::filesystem::temp_directory_path() /
                     ("gs_audio_clip_" + std::to_string(reinterpret_cast<std::uintptr_t>(&samples)) + "_" +
                      std::to_string(format));
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(tmp.c_str(), SFM_WRITE, &info);
    if (!f) return {};
    sf_writef_float(f, samples.data(), static_cast<sf_count_t>(samples.size() / channels));
    sf_close(f);
    std::ifstream in(tmp, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::filesystem::remove(tmp);
    return bytes;
}

inline std::string SineWav(int rate, int channels, double seconds, double hz, double amplitude,
                           int mask = 3) {
    return Encode(Sine(rate, channels, seconds, hz, amplitude, mask), rate, channels,
                  SF_FORMAT_WAV | SF_FORMAT_PCM_16);
}

}  // namespace audio_test
