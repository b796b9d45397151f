/*
 * Pulls a clip's frames from its encoded bytes as they are needed and resamples them when the
 * output rate differs. Read is the entry point: at equal rates it hands straight over to Decode,
 * otherwise it refills m_In_Buffer through Decode and feeds it to the converter. Input the
 * converter has not taken stays in the buffer for the next call, so calls must follow one another
 * in playback order.
 */
#include "platform/audio/clip_stream.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {
constexpr int kChunk = 2048;
}

// m_In is initialised through m_Clip, so m_Clip has to stay declared before it.
ClipStream::ClipStream(std::shared_ptr<const ClipData> clip, int rate)
    : m_Clip(std::move(clip)),
      m_In(m_Clip->encoded()),
      m_Channels(m_Clip->channels()),
      m_Ratio(static_cast<double>(rate) / m_Clip->frequency()) {
    m_In_Buffer.resize(static_cast<std::size_t>(kChunk) * m_Channels);
    if (rate != m_Clip->frequency()) {
        int err = 0;
        m_Src = src_new(SRC_SINC_FASTEST, m_Channels, &err);
    }
}

ClipStream::~ClipStream() {
    if (m_Src) src_delete(m_Src);
}

void ClipStream::Rewind() {
    m_In.Rewind();
    // The converter keeps history and its end-of-input state; without the reset these would carry
    // over into the restart.
    if (m_Src) src_reset(m_Src);
    m_InFrames = m_InOffset = 0;
    m_Ended = false;
}

// Wraps within one call when looping: 250 frames from a 100-frame clip come as 100, 100 and 50.
int ClipStream::Decode(float* out, int frames, bool loop) {
    if (!m_In.file()) return 0;
    int done = 0;
    bool restarted = false;
    while (done < frames) {
        const sf_count_t got =
            m_In.ReadFrames(out + static_cast<std::size_t>(done) * m_Channels, frames - done);
        if (got > 0) {
            done += static_cast<int>(got);
            restarted = false;
            continue;
        }
        // A clip that gives nothing even from its start would loop forever.
        if (!loop || restarted) break;
        m_In.Rewind();
        restarted = true;
    }
    return done;
}

int ClipStream::Read(float* out, int frames, bool loop) {
    if (!m_Src) return Decode(out, frames, loop);
    int made = 0;
    while (made < frames) {
        if (m_InFrames == 0 && !m_Ended) {
            m_InOffset = 0;
            m_InFrames = Decode(m_In_Buffer.data(), kChunk, loop);
            // Decode comes up short just when it has no more to give, so a short refill marks the
            // end.
            if (m_InFrames < kChunk) m_Ended = true;
        }
        SRC_DATA job{};
        job.data_in = m_In_Buffer.data() + static_cast<std::size_t>(m_InOffset) * m_Channels;
        job.input_frames = m_InFrames;
        job.data_out = out + static_cast<std::size_t>(made) * m_Channels;
        job.output_frames = frames - made;
        job.src_ratio = m_Ratio;
        // Tells the converter to flush the tail it still holds.
        job.end_of_input = m_Ended ? 1 : 0;
        if (src_process(m_Src, &job) != 0) break;
        m_InOffset += job.input_frames_used;
        m_InFrames -= job.input_frames_used;
        made += static_cast<int>(job.output_frames_gen);
        // No input taken, no output made and none to come: the converter is drained.
        if (job.output_frames_gen == 0 && job.input_frames_used == 0 && m_Ended) {
            if (!loop) break;
            // While looping, Decode wraps by itself; this covers looping switched on after the
            // decoder had already run out.
            Rewind();
        }
    }
    return made;
}

}  // namespace platform
