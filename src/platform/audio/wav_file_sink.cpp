/*
 * Streams float frames into a sound file through the libsndfile table loaded at run time. Open,
 * Write and Close share one handle, and null means no file is open. Open first closes a file left
 * open, so one sink can write several files in turn.
 */
#include "platform/audio/wav_file_sink.h"

namespace platform {

Status WavFileSink::Open(const std::string& path, int sampleRate, int channels) {
    Close();
    Result<const sndfile::Api*> api = sndfile::Load();
    if (!api)
        return Status::Error("cannot write the audio file " + path +
                             ": cannot load libsndfile: " + api.message());
    m_Sf = *api;
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    m_File = m_Sf->open(path.c_str(), SFM_WRITE, &info);
    if (!m_File) return Status::Error("cannot write the audio file " + path + ": " + m_Sf->strerror(nullptr));
    // Full-scale floats map to full-scale integers; anything louder is clipped, not wrapped.
    m_Sf->command(m_File, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    m_Path = path;
    m_Error.clear();
    return Status::Ok();
}

bool WavFileSink::Write(const float* interleaved, int frames) {
    if (!m_File) return false;
    // A short count is a failure too: 300 of 512 frames returns false. Later failures leave the
    // first message in place.
    if (m_Sf->writefFloat(m_File, interleaved, frames) != frames) {
        if (m_Error.empty())
            m_Error = "writing the audio file " + m_Path + " failed: " + m_Sf->strerror(m_File);
        return false;
    }
    return true;
}

void WavFileSink::Close() {
    if (m_File) m_Sf->close(m_File);
    m_File = nullptr;
}

}  // namespace platform
