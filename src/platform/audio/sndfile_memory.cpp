/*
 * Lets libsndfile decode audio from a byte span through read, seek and tell callbacks. The
 * constructor gets the function table, fills in the callbacks and opens the handle, passing the
 * object itself as their user pointer. The span is borrowed, so the bytes have to outlive the
 * object. If a step fails, the handle stays null with a message kept, and reading or rewinding
 * then does nothing.
 */
#include "platform/audio/sndfile_memory.h"

#include <cstring>

namespace platform {

SndfileMemory::SndfileMemory(std::span<const std::uint8_t> bytes) : m_Bytes(bytes) {
    Result<const sndfile::Api*> api = sndfile::Load();
    if (!api) {
        m_Error = "cannot load libsndfile: " + api.message();
        return;
    }
    m_Sf = *api;
    SF_VIRTUAL_IO io{};
    io.get_filelen = [](void* user) -> sf_count_t {
        return static_cast<sf_count_t>(static_cast<SndfileMemory*>(user)->m_Bytes.size());
    };
    io.seek = [](sf_count_t offset, int whence, void* user) -> sf_count_t {
        auto* m = static_cast<SndfileMemory*>(user);
        const auto size = static_cast<sf_count_t>(m->m_Bytes.size());
        const sf_count_t target = whence == SEEK_SET   ? offset
                                  : whence == SEEK_CUR ? m->m_Pos + offset
                                                       : size + offset;
        // The end is a valid position: in a 100-byte image, target 100 is accepted, while 101 is
        // refused and m_Pos stays put.
        if (target < 0 || target > size) return -1;
        m->m_Pos = target;
        return m->m_Pos;
    };
    io.read = [](void* out, sf_count_t count, void* user) -> sf_count_t {
        auto* m = static_cast<SndfileMemory*>(user);
        const sf_count_t left = static_cast<sf_count_t>(m->m_Bytes.size()) - m->m_Pos;
        // With 100 bytes and m_Pos at 90, a request for 32 copies 10.
        const sf_count_t n = count < left ? count : left;
        if (n <= 0) return 0;
        std::memcpy(out, m->m_Bytes.data() + m->m_Pos, static_cast<std::size_t>(n));
        m->m_Pos += n;
        return n;
    };
    io.write = [](const void*, sf_count_t, void*) -> sf_count_t { return 0; };
    io.tell = [](void* user) -> sf_count_t { return static_cast<SndfileMemory*>(user)->m_Pos; };
    // The callbacks are plain functions; the virtual I/O block is copied by libsndfile.
    m_File = m_Sf->openVirtual(&io, SFM_READ, &m_Info, this);
    // No handle exists after a failed open, so the reason is asked for with a null one.
    if (!m_File) m_Error = m_Sf->strerror(nullptr);
}

SndfileMemory::~SndfileMemory() {
    if (m_File) m_Sf->close(m_File);
}

sf_count_t SndfileMemory::ReadFrames(float* out, sf_count_t frames) {
    if (!m_File) return 0;
    const sf_count_t got = m_Sf->readfFloat(m_File, out, frames);
    return got > 0 ? got : 0;
}

void SndfileMemory::Rewind() {
    if (m_File) m_Sf->seek(m_File, 0, SEEK_SET);
}

}  // namespace platform
