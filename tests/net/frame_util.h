/*
 * Builds wire frames byte by byte, independently of the reader under test, and records what a
 * MessageReader hands back. Tests encode frames, feed the bytes to a reader wired to a Collector,
 * and compare the recorded frames with the originals.
 */
#pragma once
// Frame building and collecting for the framing tests.
#include <cstdint>
#include <string>
#include <vector>

#include "net/message_reader.h"

using Bytes = std::vector<std::uint8_t>;

struct Frame {
    std::uint16_t id;
    Bytes body;
    bool operator==(const Frame&) const = default;
};

// [u16 id][u16 len][body], or [u16 id][0xFFFF][u32 len][body] when extended.
inline Bytes EncodeFrame(std::uint16_t id, const Bytes& body, bool extended = false) {
    Bytes out;
    out.reserve(8 + body.size());
    out.push_back(static_cast<std::uint8_t>(id));
    out.push_back(static_cast<std::uint8_t>(id >> 8));
    // 0xFFFF in the 16-bit field marks the extended form, so 65534 is the largest length the short
    // form can carry. A body of 65535 bytes switches over even when extended is false.
    if (extended || body.size() >= 0xFFFF) {
        const auto n = static_cast<std::uint32_t>(body.size());
        // After the marker the length goes out low byte first: 70000 is 0x00011170 and becomes 70
        // 11 01 00.
        for (std::uint8_t b : {std::uint8_t{0xFF}, std::uint8_t{0xFF}, static_cast<std::uint8_t>(n),
                               static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n >> 16),
                               static_cast<std::uint8_t>(n >> 24)})
            out.push_back(b);
    } else {
        out.push_back(static_cast<std::uint8_t>(body.size()));
        out.push_back(static_cast<std::uint8_t>(body.size() >> 8));
    }
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

inline Bytes Pattern(std::size_t n, std::uint8_t seed) {
    Bytes b(n);
    // The cast wraps at 256, so seed 250 gives 250, 1, 8. Neighbouring bytes always differ, which
    // exposes shifted or repeated data.
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 7);
    return b;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A reader that records what it delivers.
struct Collector {
    std::vector<Frame> frames;
    std::vector<std::string> errors;
    // The callback holds this, so the collector must stay in place and outlive the reader.
    MessageReader::Deliver deliver() {
        return [this](std::uint16_t id, MemoryStream& body) {
            // Copies the unread range out, because the reader clears and reuses the stream after
            // delivery.
            frames.push_back({id, Bytes(body.data().begin() + body.rpos, body.data().begin() + body.wpos)});
        };
    }
    MessageReader::ProtocolError onError() {
        return [this](const std::string& e) { errors.push_back(e); };
    }
};
