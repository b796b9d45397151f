#include "net/message_reader.h"

#include <cstring>

#include "platform/core/log.h"

MessageReader::MessageReader(Deliver deliver, std::uint32_t maxFrameSize, ProtocolError onError)
    : m_Deliver(std::move(deliver)), m_OnError(std::move(onError)), m_MaxFrameSize(maxFrameSize) {}

void MessageReader::process(const std::uint8_t* datas, std::uint32_t offset, std::uint32_t length) {
    std::uint32_t pos = offset;
    const std::uint32_t end = offset + length;
    while (pos < end && !m_Failed) {
        const std::uint32_t avail = end - pos;
        if (state == READ_STATE_MSGID && stream.wpos == 0 && avail >= 4) {
            // Whole head in the chunk: read it where it lies instead of collecting it step by step.
            const std::uint8_t* p = datas + pos;
            msgid = static_cast<std::uint16_t>(p[0] | (p[1] << 8));
            msglen = static_cast<std::uint16_t>(p[2] | (p[3] << 8));
            if (msglen != 0xFFFF) {
                if (avail - 4 >= msglen && msglen <= m_MaxFrameSize &&
                    msglen <= static_cast<std::uint32_t>(stream.space())) {
                    // The whole frame is here and fits the step stream: one copy, then deliver.
                    if (msglen != 0) std::memcpy(stream.data().data(), p + 4, msglen);
                    stream.wpos = msglen;
                    pos += 4 + msglen;
                    deliverBody();
                    continue;
                }
                pos += 4;
                beginBody(msglen);
                continue;
            }
            if (avail >= 8) {
                pos += 8;
                beginBody(p[4] | (p[5] << 8) | (p[6] << 16) | (static_cast<std::uint32_t>(p[7]) << 24));
                continue;
            }
        }
        if (avail < expectSize) {
            stream.append(datas, pos, avail);
            expectSize -= avail;
            return;
        }
        stream.append(datas, pos, expectSize);
        pos += expectSize;
        finishStep();
    }
}

void MessageReader::finishStep() {
    switch (state) {
        case READ_STATE_MSGID:
            msgid = stream.readUint16();
            stream.clear();
            state = READ_STATE_MSGLEN;
            expectSize = 2;
            break;
        case READ_STATE_MSGLEN:
            msglen = stream.readUint16();
            stream.clear();
            if (msglen == 0xFFFF) {
                state = READ_STATE_MSGLEN_EX;
                expectSize = 4;
            } else {
                beginBody(msglen);
            }
            break;
        case READ_STATE_MSGLEN_EX: {
            const std::uint32_t size = stream.readUint32();
            stream.clear();
            beginBody(size);
            break;
        }
        case READ_STATE_BODY:
            deliverBody();
            break;
    }
}

void MessageReader::beginBody(std::uint32_t size) {
    if (size > m_MaxFrameSize) {
        // Buffering an announced length without bound would let a peer exhaust memory.
        m_Failed = true;
        platform::Log::Warning("MessageReader::process: frame " + std::to_string(msgid) + " announces " +
                               std::to_string(size) + " bytes, more than the limit of " +
                               std::to_string(m_MaxFrameSize) + "!");
        if (m_OnError) m_OnError("err_networkframetoolarge");
        return;
    }
    state = READ_STATE_BODY;
    expectSize = size;
    if (size == 0) {
        // Nothing more will arrive for this frame; waiting for another chunk would delay it.
        deliverBody();
        return;
    }
    // Size the step stream once for a long body, so a body split over many chunks is not regrown each time.
    if (static_cast<std::int64_t>(size) > stream.space()) stream.data().resize(size);
}

void MessageReader::deliverBody() {
    state = READ_STATE_MSGID;
    expectSize = 2;
    struct ClearOnExit {
        MemoryStream& s;
        ~ClearOnExit() { s.clear(); }
    } clearOnExit{stream};
    if (m_Deliver) m_Deliver(msgid, stream);
}
