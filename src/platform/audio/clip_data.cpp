/*
 * Turns an encoded file image or raw floats into a ClipData and answers how long it lasts, and
 * what it sounds like, at a given output rate. Decode checks the header, then either keeps the
 * encoded bytes for streaming or decodes everything into m_Samples. FramesAt is the one definition
 * of a clip's length at a rate, and SamplesAt trims or pads its converted samples to match it. The
 * clip is handed out as const; after that just the cache of conversions changes, under its lock.
 */
#include "platform/audio/clip_data.h"

#include <samplerate.h>

#include <cmath>

#include "platform/audio/sndfile_memory.h"

namespace platform {

namespace {

// Ten minutes of eight channels at 192 kHz bounds what a declared length may make us allocate.
constexpr sf_count_t kMaxFrames = 192000LL * 600;

}  // namespace

Result<std::shared_ptr<const ClipData>> ClipData::Decode(std::span<const std::uint8_t> bytes,
                                                         const std::string& name, double streamAboveSeconds) {
    SndfileMemory in(bytes);
    if (!in.file()) return Status::Error("audio clip " + name + ": " + in.error());
    const SF_INFO& info = in.info();
    // Checked before anything is allocated, since the sample buffer is sized from these header
    // fields.
    if (info.channels <= 0 || info.channels > 8 || info.samplerate <= 0 || info.samplerate > 192000 ||
        info.frames < 0 || info.frames > kMaxFrames)
        return Status::Error("audio clip " + name + ": unsupported channel count, rate or length");
    auto clip = std::make_shared<ClipData>();
    clip->m_Channels = info.channels;
    clip->m_Frequency = info.samplerate;
    // At 44100 Hz and a limit of 10 s, 441000 frames are still decoded whole and 441001 are
    // streamed.
    if (static_cast<double>(info.frames) > streamAboveSeconds * info.samplerate) {
        // Decoded while it plays; the declared length stands for its length.
        clip->m_Streamed = true;
        clip->m_Frames = info.frames;
        clip->m_Encoded.assign(bytes.begin(), bytes.end());
        return std::shared_ptr<const ClipData>(std::move(clip));
    }
    std::vector<float>& data = clip->m_Samples;
    data.resize(static_cast<std::size_t>(info.frames) * info.channels);
    const sf_count_t got = info.frames > 0 ? in.ReadFrames(data.data(), info.frames) : 0;
    // MP3 only estimates its length up front: keep what was really there.
    data.resize(static_cast<std::size_t>(got) * info.channels);
    // A full read may mean the MP3 estimate was too low, so reading goes on in chunks until
    // nothing comes. The limit is tested after each append, so the result can pass it by up to one
    // chunk.
    if (got == info.frames && (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG) {
        std::vector<float> chunk(4096 * static_cast<std::size_t>(info.channels));
        for (sf_count_t more; (more = in.ReadFrames(chunk.data(), 4096)) > 0;) {
            data.insert(data.end(), chunk.begin(), chunk.begin() + more * info.channels);
            if (static_cast<sf_count_t>(data.size()) > kMaxFrames * info.channels) break;
        }
    }
    // Taken from the samples actually held, so the frame count and buffer agree whatever the
    // header declared.
    clip->m_Frames = static_cast<std::int64_t>(data.size() / info.channels);
    return std::shared_ptr<const ClipData>(std::move(clip));
}

std::shared_ptr<const ClipData> ClipData::FromSamples(int channels, int frequency,
                                                      std::vector<float> samples) {
    auto clip = std::make_shared<ClipData>();
    clip->m_Channels = channels > 0 ? channels : 1;
    clip->m_Frequency = frequency > 0 ? frequency : 48000;
    // A trailing partial frame is dropped: 5 floats in 2 channels make 2 frames, and the buffer is
    // cut to 4.
    clip->m_Frames = static_cast<std::int64_t>(samples.size() / clip->m_Channels);
    samples.resize(static_cast<std::size_t>(clip->m_Frames) * clip->m_Channels);
    clip->m_Samples = std::move(samples);
    return clip;
}

// Rounds to the nearest frame by adding half the divisor: 1000 frames at 44100 Hz are 1088.4 at
// 48000 and give 1088. Returns 0 when either rate is not positive.
std::int64_t ClipData::FramesAt(int rate) const {
    if (m_Frequency <= 0 || rate <= 0) return 0;
    if (rate == m_Frequency) return m_Frames;
    // Integers: exact, and cheap enough for every play.
    return (m_Frames * rate + m_Frequency / 2) / m_Frequency;
}

std::span<const float> ClipData::SamplesAt(int rate) const {
    if (m_Streamed) return {};
    if (rate == m_Frequency || m_Frames == 0) return m_Samples;
    // Held through the conversion, so two threads asking for the same rate do not both convert.
    // The returned span outlives the lock because map entries do not move when others are added
    // and none are erased; it is valid as long as this ClipData.
    std::lock_guard lock(m_ConvertedLock);
    auto it = m_Converted.find(rate);
    if (it != m_Converted.end()) return it->second;
    const std::int64_t outFrames = FramesAt(rate);
    // The 16 spare frames leave room for the converter to produce slightly more than the rounded
    // length; the excess is cut below.
    std::vector<float> out(static_cast<std::size_t>(outFrames + 16) * m_Channels);
    SRC_DATA job{};
    job.data_in = m_Samples.data();
    job.input_frames = static_cast<long>(m_Frames);
    job.data_out = out.data();
    job.output_frames = static_cast<long>(outFrames + 16);
    job.src_ratio = static_cast<double>(rate) / m_Frequency;
    job.end_of_input = 1;
    long made = 0;
    // On failure made stays 0 and the whole result becomes silence of the right length, which is
    // cached like any other.
    if (src_simple(&job, SRC_SINC_MEDIUM_QUALITY, m_Channels) == 0) made = job.output_frames_gen;
    // Exactly the length the clip is known to last at this rate.
    out.resize(static_cast<std::size_t>(outFrames) * m_Channels, 0.0f);
    if (made < outFrames) std::fill(out.begin() + made * m_Channels, out.end(), 0.0f);
    return m_Converted.emplace(rate, std::move(out)).first->second;
}

}  // namespace platform
