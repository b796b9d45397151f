#include "platform/audio/wav_file_sink.h"

namespace platform {

Status WavFileSink::Open(const std::string& path, int sampleRate, int channels) {
    Close();
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    m_File = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!m_File) return Status::Error("cannot write the audio file " + path + ": " + sf_strerror(nullptr));
    // Full-scale floats map to full-scale integers; anything louder is clipped, not wrapped.
    sf_command(m_File, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    m_Path = path;
    m_Error.clear();
    return Status::Ok();
}

bool WavFileSink::Write(const float* interleaved, int frames) {
    if (!m_File) return false;
    if (sf_writef_float(m_File, interleaved, frames) != frames) {
        if (m_Error.empty()) m_Error = "writing the audio file " + m_Path + " failed: " + sf_strerror(m_File);
        return false;
    }
    return true;
}

void WavFileSink::Close() {
    if (m_File) sf_close(m_File);
    m_File = nullptr;
}

}  // namespace platform
