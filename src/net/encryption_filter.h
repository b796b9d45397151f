#pragma once
// Packet filter between the frame layer and the socket: transforms outgoing frames and reassembles
// incoming ones.
#include <cstdint>

class MemoryStream;
class MessageReader;
class PacketSender;

class EncryptionFilter {
public:
    virtual ~EncryptionFilter() = default;

    virtual void encrypt(MemoryStream& stream) = 0;
    virtual void decrypt(MemoryStream& stream) = 0;
    virtual void decrypt(std::uint8_t* buffer, int startIndex, int length) = 0;
    // Transforms the frame in stream and queues it; false when it was refused.
    virtual bool send(PacketSender& sender, MemoryStream& stream) = 0;
    // Takes len received bytes of buffer from rpos (it may transform them in place) and hands the
    // plain frames to reader. True when every buffered byte was consumed.
    virtual bool recv(MessageReader& reader, std::uint8_t* buffer, std::uint32_t rpos, std::uint32_t len) = 0;
};
