#pragma once
// Blowfish envelope of one frame on the wire: [u16 L = ciphertext length + 1][u8 pad count P][ciphertext],
// the plaintext being the whole frame extended by P filler bytes to a multiple of 8.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "net/blowfish.h"
#include "net/encryption_filter.h"
#include "net/memory_stream.h"

class BlowfishFilter : public EncryptionFilter {
public:
    static constexpr int BLOCK_SIZE = 8;
    static constexpr int MIN_PACKET_SIZE = 11;  // 3-byte head and one block

    // Called with a socket-error code ("err_networkinvalidenvelope") when a received envelope is
    // malformed; the stream cannot be resynchronised after that, so later bytes are dropped.
    using ProtocolError = std::function<void(const std::string& error)>;

    // A fresh random 16-byte key.
    BlowfishFilter();
    explicit BlowfishFilter(std::span<const std::uint8_t> key);
    // A filter over an already scheduled cipher (one key schedule serves many connections).
    explicit BlowfishFilter(const Blowfish& cipher);

    const std::vector<std::uint8_t>& key() const { return m_Blowfish.key(); }
    bool isGood() const { return m_Blowfish.isGood(); }
    void setProtocolErrorHandler(ProtocolError handler) { m_OnError = std::move(handler); }
    bool failed() const { return m_Failed; }

    void encrypt(MemoryStream& stream) override;
    void decrypt(MemoryStream& stream) override;
    void decrypt(std::uint8_t* buffer, int startIndex, int length) override;
    bool send(PacketSender& sender, MemoryStream& stream) override;
    bool recv(MessageReader& reader, std::uint8_t* buffer, std::uint32_t rpos, std::uint32_t len) override;

private:
    bool validHead(std::uint32_t cipherLen, std::uint32_t pad);
    void reject(std::uint32_t cipherLen, std::uint32_t pad);

    Blowfish m_Blowfish;
    MemoryStream m_Packet;
    MemoryStream m_EnctyptStrem;
    std::uint8_t m_PadSize = 0;
    std::uint16_t m_PackLen = 0;
    bool m_Failed = false;
    ProtocolError m_OnError;
};
