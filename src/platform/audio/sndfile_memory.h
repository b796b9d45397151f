#pragma once
// libsndfile reading straight from a file image in memory.
#include <sndfile.h>

#include <cstdint>
#include <span>
#include <string>

#include "platform/audio/sndfile_api.h"

namespace platform {

class SndfileMemory {
public:
    // Opens for reading; file() is null when libsndfile cannot be loaded or does not recognise the bytes,
    // and error() says which.
    explicit SndfileMemory(std::span<const std::uint8_t> bytes);
    ~SndfileMemory();
    SndfileMemory(const SndfileMemory&) = delete;
    SndfileMemory& operator=(const SndfileMemory&) = delete;

    SNDFILE* file() const { return m_File; }
    const SF_INFO& info() const { return m_Info; }
    const std::string& error() const { return m_Error; }

    // Up to `frames` interleaved frames; 0 at the end, on an error or when nothing is open.
    sf_count_t ReadFrames(float* out, sf_count_t frames);
    void Rewind();

private:
    const sndfile::Api* m_Sf = nullptr;
    std::string m_Error;
    std::span<const std::uint8_t> m_Bytes;
    sf_count_t m_Pos = 0;
    SF_INFO m_Info{};
    SNDFILE* m_File = nullptr;
};

}  // namespace platform
