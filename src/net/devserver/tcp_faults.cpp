/*
 * Reads comma-separated fault text into a TcpFaults, with two helpers that check counts and flags
 * and throw on a bad value. Items take effect one by one, so fields not named keep their value, a
 * repeated key ends with its last value, and an error leaves the items before it applied.
 */
#include "net/devserver/tcp_faults.h"

#include <charconv>
#include <sstream>
#include <stdexcept>

namespace devserver {

namespace {

// Accepts a whole decimal number from 0 up to the int range. An empty value, "12x" and "-1" all
// throw, so a count key cannot be given bare.
int ParseCount(const std::string& key, const std::string& value) {
    int out = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), out);
    if (ec != std::errc{} || end != value.data() + value.size() || out < 0)
        throw std::invalid_argument("tcp fault " + key + ": '" + value + "' is not a count");
    return out;
}

// An empty value means true, which lets a flag be given by its name alone.
bool ParseFlag(const std::string& key, const std::string& value) {
    if (value.empty() || value == "1" || value == "true") return true;
    if (value == "0" || value == "false") return false;
    throw std::invalid_argument("tcp fault " + key + ": '" + value + "' is not 0 or 1");
}

}  // namespace

void ApplyTcpFaults(TcpFaults& f, const std::string& faultText) {
    std::stringstream in(faultText);
    std::string item;
    while (std::getline(in, item, ',')) {
        // Tolerates a leading or doubled comma.
        if (item.empty()) continue;
        const auto eq = item.find('=');
        // Without '=' the position is npos and the whole item becomes the key.
        // "delay_ms=50,oversize" gives delay_ms with "50" and then oversize with an empty value,
        // which reads as true. Spaces are not trimmed, so " oversize" is an unknown key.
        const std::string key = item.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : item.substr(eq + 1);
        if (key == "close_after")
            f.closeAfter = ParseCount(key, value);
        else if (key == "byte_by_byte")
            f.byteByByte = ParseFlag(key, value);
        else if (key == "byte_delay_ms")
            f.byteDelayMs = ParseCount(key, value);
        else if (key == "delay_ms")
            f.delayMs = ParseCount(key, value);
        else if (key == "oversize")
            f.oversize = ParseFlag(key, value);
        else if (key == "garbage")
            f.garbage = ParseCount(key, value);
        else if (key == "stray_ids")
            f.strayIds = ParseFlag(key, value);
        else if (key == "no_rsp")
            f.noAccept = ParseFlag(key, value);
        else if (key == "rsp_twice")
            f.acceptTwice = ParseFlag(key, value);
        else if (key == "close")
            f.closeNow = ParseFlag(key, value);
        else
            throw std::invalid_argument(
                "unknown tcp fault '" + key +
                "' (close_after, byte_by_byte, byte_delay_ms, delay_ms, oversize, garbage, "
                "stray_ids, no_rsp, rsp_twice, close)");
    }
}

TcpFaults ParseTcpFaults(const std::string& faultText) {
    TcpFaults f;
    ApplyTcpFaults(f, faultText);
    return f;
}

}  // namespace devserver
