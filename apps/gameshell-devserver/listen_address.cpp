/*
 * Splits a HOST:PORT string at its last colon and checks both halves, throwing
 * std::invalid_argument with the input quoted in the message.
 */
#include "gameshell-devserver/listen_address.h"

#include <charconv>
#include <stdexcept>

namespace devserver {

ListenAddress ParseListenAddress(const std::string& text) {
    const auto colon = text.rfind(':');
    if (colon == std::string::npos) throw std::invalid_argument("address \"" + text + "\" is not HOST:PORT");
    ListenAddress address;
    address.host = text.substr(0, colon);
    // Brackets come off before the colon test, so "[::1]:0" gives "::1", while a bare "::1:80"
    // keeps colons in its host and is refused.
    if (address.host.size() >= 2 && address.host.front() == '[' && address.host.back() == ']') {
        address.host = address.host.substr(1, address.host.size() - 2);
    } else if (address.host.find(':') != std::string::npos) {
        throw std::invalid_argument("IPv6 address \"" + text + "\" needs brackets: [HOST]:PORT");
    }
    if (address.host.empty()) address.host = "127.0.0.1";
    const std::string port = text.substr(colon + 1);
    // from_chars accepts a minus sign and stops at the first non-digit, hence the range and end
    // checks.
    auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), address.port);
    if (port.empty() || ec != std::errc() || end != port.data() + port.size() || address.port < 0 ||
        address.port > 65535) {
        throw std::invalid_argument("port \"" + port + "\" of \"" + text +
                                    "\" is not a number from 0 to 65535");
    }
    return address;
}

}  // namespace devserver
