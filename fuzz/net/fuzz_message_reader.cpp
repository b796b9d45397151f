// MessageReader.process over arbitrary bytes and arbitrary chunkings: the frames delivered must not
// depend on how the stream was split, and must match a direct reading of the frame layout.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_chunks.h"
#include "net/message_reader.h"
#include "platform/core/log.h"

namespace {

constexpr std::uint32_t kLimit = 256 * 1024;

struct Frame {
    std::uint16_t id;
    std::vector<std::uint8_t> body;
    bool operator==(const Frame&) const = default;
};

struct Result {
    std::vector<Frame> frames;
    int errors = 0;
    bool operator==(const Result&) const = default;
};

Result Run(const std::uint8_t* data, const std::vector<std::size_t>& chunks) {
    Result r;
    MessageReader reader(
        [&](std::uint16_t id, MemoryStream& body) {
            r.frames.push_back({id, std::vector<std::uint8_t>(body.data().begin() + body.rpos,
                                                              body.data().begin() + body.wpos)});
        },
        kLimit, [&](const std::string&) { ++r.errors; });
    // Each chunk lives in its own exactly sized buffer so ASan sees any read past it.
    std::size_t pos = 0;
    for (std::size_t n : chunks) {
        std::vector<std::uint8_t> chunk(data + pos, data + pos + n);
        reader.process(chunk.data(), 0, static_cast<std::uint32_t>(n));
        pos += n;
    }
    return r;
}

// The frame layout read directly from the whole buffer.
Result Reference(const std::uint8_t* p, std::size_t size) {
    Result r;
    std::size_t pos = 0;
    auto u16 = [&](std::size_t at) { return static_cast<std::uint32_t>(p[at] | (p[at + 1] << 8)); };
    while (pos + 4 <= size) {
        const std::uint16_t id = static_cast<std::uint16_t>(u16(pos));
        std::uint32_t len = u16(pos + 2);
        std::size_t head = 4;
        if (len == 0xFFFF) {
            if (pos + 8 > size) break;
            len = u16(pos + 4) | (u16(pos + 6) << 16);
            head = 8;
        }
        if (len > kLimit) {
            ++r.errors;
            break;
        }
        if (pos + head + len > size) break;
        r.frames.push_back({id, std::vector<std::uint8_t>(p + pos + head, p + pos + head + len)});
        pos += head + len;
    }
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (platform::Log::SetConsoleLevel(5), true);
    (void)quiet;
    if (size < 2) return 0;
    const std::uint32_t seed = data[0] | (data[1] << 8);
    data += 2;
    size -= 2;
    const Result whole = Run(data, {size});
    const Result split = Run(data, ChunkSizes(seed, size));
    if (!(whole == split) || !(whole == Reference(data, size))) std::abort();
    return 0;
}
