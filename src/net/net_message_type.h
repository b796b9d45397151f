#pragma once
// Frame ids of the game-server protocol; the frame carries them as 16 bits.
#include <cstdint>

enum class NET_MESSAGE_TYPE : std::int32_t {
    MSG_CONNECT_STOP = 100,  // neither sent nor handled by the client
    MSG_CONNECT_REQ = 101,   // client -> server, first frame after connecting
    MSG_CONNECT_RSP = 102,   // server -> client, accepts the connection
    MSG_REMOTE_C2S = 103,    // client -> server, script payload
    MSG_REMOTE_S2C = 104,    // server -> client, script payload
};

constexpr std::uint16_t ToMessageId(NET_MESSAGE_TYPE t) {
    return static_cast<std::uint16_t>(t);
}
