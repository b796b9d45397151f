#pragma once
// Writes the mix to a 16-bit PCM WAV file as it is rendered.
#include <sndfile.h>

#include <string>

#include "platform/audio/sndfile_api.h"
#include "platform/core/status.h"

namespace platform {

class WavFileSink {
public:
    WavFileSink() = default;
    ~WavFileSink() { Close(); }
    WavFileSink(const WavFileSink&) = delete;
    WavFileSink& operator=(const WavFileSink&) = delete;

    // An error when the file cannot be created.
    Status Open(const std::string& path, int sampleRate, int channels);
    // False when writing failed (the first failure is kept in lastError()).
    bool Write(const float* interleaved, int frames);
    // Completes the header; further writes are ignored.
    void Close();
    bool isOpen() const { return m_File != nullptr; }
    const std::string& lastError() const { return m_Error; }

private:
    const sndfile::Api* m_Sf = nullptr;
    SNDFILE* m_File = nullptr;
    std::string m_Path;
    std::string m_Error;
};

}  // namespace platform
