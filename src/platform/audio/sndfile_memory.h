#pragma once
// libsndfile reading straight from a file image in memory.
#include <sndfile.h>

#include <cstdint>
#include <span>

namespace platform {

class SndfileMemory {
public:
    // Opens for reading; file() is null when libsndfile does not recognise the bytes.
    explicit SndfileMemory(std::span<const std::uint8_t> bytes);
    ~SndfileMemory();
    SndfileMemory(const SndfileMemory&) = delete;
    SndfileMemory& operator=(const SndfileMemory&) = delete;

    SNDFILE* file() const { return m_File; }
    const SF_INFO& info() const { return m_Info; }

private:
    std::span<const std::uint8_t> m_Bytes;
    sf_count_t m_Pos = 0;
    SF_INFO m_Info{};
    SNDFILE* m_File = nullptr;
};

}  // namespace platform
