#pragma once
// Faults the development game server injects into a connection, from "key=value,key,..." text.
#include <cstdint>
#include <string>

namespace devserver {

struct TcpFaults {
    int closeAfter = 0;       // close_after=N: close once N frames have been written (0: never)
    bool byteByByte = false;  // byte_by_byte: write every frame one byte per send
    int byteDelayMs = 1;      // byte_delay_ms=N: pause between two of those bytes
    int delayMs = 0;          // delay_ms=N: pause before every frame written
    bool oversize = false;    // oversize: after the accept, announce a frame of 2^31-1 bytes
    int garbage = 0;          // garbage=N: after the accept, write N random bytes
    bool strayIds = false;  // stray_ids: after the accept, send frames 100 and 103 (the client ignores them)
    bool noAccept = false;  // no_rsp: never answer the connect request
    bool acceptTwice = false;  // rsp_twice: answer the connect request with two MSG_CONNECT_RSP
    bool closeNow = false;     // close: close at once (run-time request only)

    bool operator==(const TcpFaults&) const = default;
};

// Throws std::invalid_argument naming the unknown key or the bad value.
TcpFaults ParseTcpFaults(const std::string& faultText);
// Applies the keys of faultText on top of faults.
void ApplyTcpFaults(TcpFaults& faults, const std::string& faultText);

}  // namespace devserver
