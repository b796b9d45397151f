/*
 * Wraps outgoing frames in enciphered envelopes and opens incoming ones, handing the plaintext to
 * a MessageReader. Sending pads and enciphers the caller's stream, builds the envelope in
 * m_EnctyptStrem and swaps the two. Receiving deciphers a chunk that is exactly one envelope where
 * it lies, and otherwise collects bytes in m_Packet, while m_PackLen and m_PadSize remember a head
 * already read. This state follows one byte stream, so each connection needs a filter of its own.
 */
#include "net/blowfish_filter.h"

#include <cstring>

#include "net/message_reader.h"
#include "net/packet_sender.h"
#include "platform/core/log.h"

BlowfishFilter::BlowfishFilter() : m_Blowfish(Blowfish::DEFAULT_KEY_SIZE) {}

BlowfishFilter::BlowfishFilter(std::span<const std::uint8_t> key) : m_Blowfish(key) {}

BlowfishFilter::BlowfishFilter(const Blowfish& cipher) : m_Blowfish(cipher) {}

void BlowfishFilter::encrypt(MemoryStream& stream) {
    const std::int32_t n = stream.length();
    // A frame of 13 bytes leaves 5, so pad is 3 and the ciphertext 16 bytes; L is then 17 and the
    // whole envelope 19 bytes.
    const std::int32_t remainder = n % BLOCK_SIZE;
    const auto pad = static_cast<std::uint8_t>(remainder != 0 ? BLOCK_SIZE - remainder : 0);
    if (stream.wpos + pad > MemoryStream::BUFFER_MAX)
        platform::Log::Error("BlowfishFilter::encrypt: stream.wpos(" + std::to_string(stream.wpos + pad) +
                             ") > MemoryStream.BUFFER_MAX(" + std::to_string(MemoryStream::BUFFER_MAX) +
                             ")!");
    // Zero filler, appended so that a completely full buffer grows instead of being overrun.
    static constexpr std::uint8_t kFiller[BLOCK_SIZE] = {};
    stream.append(kFiller, 0, pad);
    const std::int32_t padded = n + pad;
    // The data pointer is fetched after the append, which may have moved the buffer.
    m_Blowfish.encipher(stream.data().data() + stream.rpos, padded);

    m_EnctyptStrem.clear();
    m_EnctyptStrem.writeUint16(static_cast<std::uint16_t>(padded + 1));
    m_EnctyptStrem.writeUint8(pad);
    m_EnctyptStrem.append(stream.data().data(), static_cast<std::uint32_t>(stream.rpos),
                          static_cast<std::uint32_t>(padded));
    // The caller's stream now holds the envelope, and the old frame buffer stays here, emptied,
    // for the next call.
    m_EnctyptStrem.swap(stream);
    m_EnctyptStrem.clear();
}

// Expects bare ciphertext: the envelope head must already be gone, and filler bytes stay at the
// end of the result.
void BlowfishFilter::decrypt(MemoryStream& stream) {
    m_Blowfish.decipher(stream.data().data(), stream.rpos, stream.length());
}

void BlowfishFilter::decrypt(std::uint8_t* buffer, int startIndex, int length) {
    m_Blowfish.decipher(buffer, startIndex, length);
}

// Returns false with the stream unchanged when the key is bad or the frame too long. The limit
// allows for a whole block of padding, so 65527 bytes pass and 65528 do not. Past those checks the
// stream is replaced by its envelope, so sending the same stream again would wrap it twice.
bool BlowfishFilter::send(PacketSender& sender, MemoryStream& stream) {
    if (!m_Blowfish.isGood()) {
        platform::Log::Error("BlowfishFilter::send: Dropping packet, due to invalid filter");
        return false;
    }
    // L is 16 bits: a frame whose padded length would not fit cannot be enveloped.
    if (stream.length() + BLOCK_SIZE > 0xFFFF) {
        platform::Log::Error("BlowfishFilter::send: frame of " + std::to_string(stream.length()) +
                             " bytes is too long for an envelope");
        return false;
    }
    encrypt(stream);
    return sender.send(stream);
}

// An L of 0 arrives as 0xFFFFFFFF after the callers' subtraction and fails the multiple-of-8 test.
// At least 8 bytes of ciphertext and a pad below 8 leave at least one plaintext byte, so the later
// subtraction of pad cannot wrap.
bool BlowfishFilter::validHead(std::uint32_t cipherLen, std::uint32_t pad) {
    return cipherLen >= static_cast<std::uint32_t>(BLOCK_SIZE) && cipherLen % BLOCK_SIZE == 0 &&
           pad < BLOCK_SIZE;
}

void BlowfishFilter::reject(std::uint32_t cipherLen, std::uint32_t pad) {
    platform::Log::Error("BlowfishFilter::recv: invalid envelope (ciphertext " + std::to_string(cipherLen) +
                         " bytes, pad " + std::to_string(pad) + "), dropping the stream");
    // The state is settled before the handler runs, so a handler that asks failed() already gets
    // true.
    m_Failed = true;
    m_Packet.clear();
    m_PackLen = 0;
    m_PadSize = 0;
    if (m_OnError) m_OnError("err_networkinvalidenvelope");
}

bool BlowfishFilter::recv(MessageReader& reader, std::uint8_t* buffer, std::uint32_t rpos,
                          std::uint32_t len) {
    if (!m_Blowfish.isGood()) {
        platform::Log::Error("BlowfishFilter::recv: Dropping packet, due to invalid filter");
        return false;
    }
    // Later chunks are swallowed without a second error report.
    if (m_Failed) return true;

    // Fast path: the chunk is exactly one envelope; decrypt it where it lies.
    if (len >= static_cast<std::uint32_t>(MIN_PACKET_SIZE) && m_PackLen == 0 && m_Packet.length() == 0) {
        const std::uint32_t l = buffer[rpos] | (std::uint32_t{buffer[rpos + 1]} << 8);
        // Both sides are the ciphertext length: a 19-byte chunk with L = 17 gives 16 on each. A
        // chunk with a partial or a second envelope differs and goes to the buffer below.
        if (l - 1 == len - 3) {
            const std::uint32_t pad = buffer[rpos + 2];
            if (!validHead(l - 1, pad)) {
                reject(l - 1, pad);
                return true;
            }
            m_Blowfish.decipher(buffer, static_cast<int>(rpos + 3), static_cast<int>(l - 1));
            reader.process(buffer, rpos + 3, l - 1 - pad);
            return true;
        }
    }

    m_Packet.append(buffer, rpos, len);
    for (;;) {
        if (m_Packet.length() <= 0) {
            m_Packet.clear();
            return true;
        }
        // A valid ciphertext has at least 8 bytes, so 0 is free to mean that no head has been read
        // yet.
        if (m_PackLen == 0) {
            // Waits for a head and one block together, since no valid envelope is shorter.
            if (m_Packet.length() < MIN_PACKET_SIZE) break;
            const std::uint32_t l = m_Packet.readUint16();
            const std::uint32_t pad = m_Packet.readUint8();
            if (!validHead(l - 1, pad)) {
                reject(l - 1, pad);
                return true;
            }
            m_PackLen = static_cast<std::uint16_t>(l - 1);
            m_PadSize = static_cast<std::uint8_t>(pad);
        }
        // The head stays in m_PackLen and m_PadSize, so the next call resumes at the ciphertext
        // without reading it again.
        if (m_Packet.length() < m_PackLen) break;
        const std::uint32_t start = static_cast<std::uint32_t>(m_Packet.rpos);
        m_Blowfish.decipher(m_Packet.data().data(), static_cast<int>(start), m_PackLen);
        // The position moves past this envelope and the head state is reset before the reader
        // runs, so m_Packet already stands at the next envelope while the frame is handled.
        m_Packet.rpos += m_PackLen;
        const std::uint32_t plain = m_PackLen - m_PadSize;
        m_PackLen = 0;
        m_PadSize = 0;
        reader.process(m_Packet.data().data(), start, plain);
    }
    // An incomplete envelope stays buffered. Move it to the front, so a stream whose chunks never end
    // on an envelope boundary does not grow the buffer without bound.
    if (m_Packet.rpos > 0) {
        const std::int32_t rest = m_Packet.length();
        // The two ranges can overlap, which memmove allows and memcpy does not.
        std::memmove(m_Packet.data().data(), m_Packet.data().data() + m_Packet.rpos,
                     static_cast<std::size_t>(rest));
        m_Packet.rpos = 0;
        m_Packet.wpos = rest;
    }
    return false;
}
