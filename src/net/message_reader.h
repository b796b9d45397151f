#pragma once
// Cuts frames [u16 id][u16 length | 0xFFFF u32 length][body] out of arbitrary chunks of the stream.
// A frame is delivered the moment its last byte arrives; state carries over between chunks.
#include <cstdint>
#include <functional>
#include <string>

#include "net/memory_stream.h"

class MessageReader {
public:
    enum READ_STATE : std::uint8_t {
        READ_STATE_MSGID = 0,
        READ_STATE_MSGLEN = 1,
        READ_STATE_MSGLEN_EX = 2,
        READ_STATE_BODY = 3,
    };

    // Receives each complete frame; body holds exactly the body bytes from rpos 0.
    using Deliver = std::function<void(std::uint16_t msgid, MemoryStream& body)>;
    // Receives the socket-error code of a protocol violation ("err_networkframetoolarge").
    using ProtocolError = std::function<void(const std::string& error)>;

    static constexpr std::uint32_t DEFAULT_MAX_FRAME_SIZE = 16u * 1024 * 1024;

    explicit MessageReader(Deliver deliver = {}, std::uint32_t maxFrameSize = DEFAULT_MAX_FRAME_SIZE,
                           ProtocolError onError = {});
    virtual ~MessageReader() = default;

    // Consumes length bytes of datas from offset, delivering every frame they complete.
    virtual void process(const std::uint8_t* datas, std::uint32_t offset, std::uint32_t length);

    // True after a protocol violation: the stream cannot be resynchronised, so further bytes are dropped.
    bool failed() const { return m_Failed; }
    std::uint32_t maxFrameSize() const { return m_MaxFrameSize; }

    std::uint16_t msgid = 0;
    std::uint16_t msglen = 0;
    std::uint32_t expectSize = 2;
    READ_STATE state = READ_STATE_MSGID;
    MemoryStream stream;

private:
    void finishStep();
    void beginBody(std::uint32_t size);
    void deliverBody();

    Deliver m_Deliver;
    ProtocolError m_OnError;
    std::uint32_t m_MaxFrameSize;
    bool m_Failed = false;
};
