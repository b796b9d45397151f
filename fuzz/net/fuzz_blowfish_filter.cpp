// BlowfishFilter.recv over arbitrary chunkings. Mode 0 feeds raw bytes (malformed envelopes included):
// nothing may read outside a buffer or hang. Mode 1 builds frames from the input, envelopes them with the
// sending side of the filter and checks that every chunking delivers exactly those frames.
#include <cstdlib>
#include <vector>

#include "fuzz_chunks.h"
#include "net/blowfish_filter.h"
#include "net/message_reader.h"
#include "platform/core/log.h"

namespace {

const std::uint8_t kKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// Scheduled once; every filter copies it.
const Blowfish& Cipher() {
    static const Blowfish cipher{std::span<const std::uint8_t>(kKey)};
    return cipher;
}

struct Frame {
    std::uint16_t id;
    std::vector<std::uint8_t> body;
    bool operator==(const Frame&) const = default;
};

std::vector<Frame> Feed(const std::vector<std::uint8_t>& wire, std::uint32_t seed, int* errors) {
    std::vector<Frame> frames;
    MessageReader reader([&](std::uint16_t id, MemoryStream& body) {
        frames.push_back({id, std::vector<std::uint8_t>(body.data().begin() + body.rpos,
                                                        body.data().begin() + body.wpos)});
    });
    BlowfishFilter filter(Cipher());
    filter.setProtocolErrorHandler([&](const std::string&) { ++*errors; });
    std::size_t pos = 0;
    for (std::size_t n : ChunkSizes(seed, wire.size())) {
        std::vector<std::uint8_t> chunk(wire.begin() + pos, wire.begin() + pos + n);
        filter.recv(reader, chunk.data(), 0, static_cast<std::uint32_t>(n));
        pos += n;
    }
    return frames;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (platform::Log::SetConsoleLevel(5), true);
    (void)quiet;
    if (size < 3) return 0;
    const std::uint32_t seed = data[1] | (data[2] << 8);
    const bool roundTrip = data[0] & 1;
    data += 3;
    size -= 3;
    int errors = 0;
    if (!roundTrip) {
        Feed(std::vector<std::uint8_t>(data, data + size), seed, &errors);
        return 0;
    }
    // Frames: one length byte (body up to 255 * 8 bytes) then that many body bytes, cycling the input.
    std::vector<Frame> frames;
    std::vector<std::uint8_t> wire;
    BlowfishFilter sending(Cipher());
    std::size_t pos = 0;
    while (pos < size && frames.size() < 64) {
        const std::size_t len =
            std::min<std::size_t>(static_cast<std::size_t>(data[pos]) * 8 % 2000, size - pos - 1);
        Frame f{static_cast<std::uint16_t>(100 + data[pos] % 5),
                std::vector<std::uint8_t>(data + pos + 1, data + pos + 1 + len)};
        pos += 1 + len;
        MemoryStream s;
        s.writeUint16(f.id);
        s.writeUint16(static_cast<std::uint16_t>(f.body.size()));
        s.append(f.body.data(), 0, static_cast<std::uint32_t>(f.body.size()));
        sending.encrypt(s);
        const auto env = s.getbuffer();
        wire.insert(wire.end(), env.begin(), env.end());
        frames.push_back(std::move(f));
    }
    if (Feed(wire, seed, &errors) != frames || errors != 0) std::abort();
    return 0;
}
