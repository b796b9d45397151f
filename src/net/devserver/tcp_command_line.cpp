/*
 * Turns command-line text into a running game server. AddTcpOptions ties the options to a
 * TcpCommandLine, the CLI parse fills it, and StartTcpServer then reads the key, the faults and
 * the address before it builds the server, so a bad value throws with nothing started.
 */
#include "net/devserver/tcp_command_line.h"

#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "net/blowfish.h"
#include "platform/net/resolver.h"

namespace devserver {

// The options write into cl by reference, so it must outlive the parse of app, and its fields are
// not meaningful before that.
void AddTcpOptions(CLI::App& app, TcpCommandLine& cl) {
    app.add_option("--tcp", cl.address, "game server address HOST:PORT (port 0 picks a free port)");
    app.add_option("--blowfish-key", cl.blowfishKeyHex,
                   "Blowfish envelope key, hexadecimal, 4 to 56 bytes (the client's network.blowfish_key)");
    app.add_option("--blowfish-key-file", cl.blowfishKeyFile, "file holding the Blowfish key in hexadecimal")
        ->check(CLI::ExistingFile);
    app.add_option(
        "--tcp-fault", cl.faults,
        "game server fault key=value,... (repeatable). Keys: close_after, byte_by_byte, byte_delay_ms, "
        "delay_ms, oversize, garbage, stray_ids, no_rsp, rsp_twice. Clients can also ask with "
        "{cmd=\"fault\", ...}");
    app.add_option("--tick-ms", cl.tickMs,
                   "send {cmd=\"tick\"} every N ms after the welcome (0: only on request)")
        ->check(CLI::NonNegativeNumber);
}

TcpListenAddress ParseTcpListenAddress(const std::string& text) {
    // The last colon separates the port, so "[::1]:7000" yields the host "[::1]", which the
    // bracket test below refuses by name.
    const auto colon = text.rfind(':');
    if (colon == std::string::npos) throw std::invalid_argument("--tcp '" + text + "': expected HOST:PORT");
    std::string host = text.substr(0, colon);
    const std::string portText = text.substr(colon + 1);
    // The whole text has to be a number: "80x" stops early, an empty port fails to parse, and "-1"
    // parses but falls to the range test.
    int port = -1;
    const auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    if (ec != std::errc{} || end != portText.data() + portText.size() || port < 0 || port > 65535)
        throw std::invalid_argument("--tcp '" + text + "': the port must be 0 to 65535");
    // Has to come before front(), which needs a non-empty string.
    if (host.empty()) host = "127.0.0.1";
    if (host.front() == '[')
        throw std::invalid_argument("--tcp '" + text + "': the game server listens on IPv4 only");
    // A name with several addresses listens on the first one resolved.
    return {platform::ResolveIPv4(host).front(), port};
}

std::vector<std::uint8_t> ParseBlowfishKey(const std::string& hexText) {
    // White space is dropped first, so a key file may end in a newline or group its digits. What
    // remains must be 8 to 112 digits, an even number.
    std::string hex;
    for (char c : hexText)
        if (!std::isspace(static_cast<unsigned char>(c))) hex += c;
    const bool lengthOk = hex.size() % 2 == 0 && hex.size() >= 2 * Blowfish::MIN_KEY_SIZE &&
                          hex.size() <= 2 * Blowfish::MAX_KEY_SIZE;
    bool digitsOk = true;
    // The digits are checked before the conversion, because std::stoi would accept a pair such as
    // "+f" as a number.
    for (char c : hex) digitsOk = digitsOk && std::isxdigit(static_cast<unsigned char>(c)) != 0;
    if (!lengthOk || !digitsOk)
        throw std::invalid_argument("the Blowfish key must be hexadecimal text of 4 to 56 bytes");
    std::vector<std::uint8_t> key(hex.size() / 2);
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<std::uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
    return key;
}

std::unique_ptr<TcpGameServer> StartTcpServer(const TcpCommandLine& cl,
                                              std::function<void(const std::string&)> log) {
    if (cl.address.empty()) return nullptr;
    TcpServerOptions options;
    // Two key sources are refused instead of letting one silently win.
    if (!cl.blowfishKeyHex.empty() && !cl.blowfishKeyFile.empty())
        throw std::invalid_argument("give either --blowfish-key or --blowfish-key-file");
    if (!cl.blowfishKeyHex.empty()) options.blowfishKey = ParseBlowfishKey(cl.blowfishKeyHex);
    if (!cl.blowfishKeyFile.empty()) {
        std::ifstream in(cl.blowfishKeyFile);
        if (!in.is_open()) throw std::invalid_argument("cannot read " + cl.blowfishKeyFile);
        std::stringstream text;
        text << in.rdbuf();
        options.blowfishKey = ParseBlowfishKey(text.str());
    }
    // The texts are applied in order, so a later --tcp-fault overrides the same key in an earlier
    // one and leaves the others alone.
    for (const auto& faultText : cl.faults) ApplyTcpFaults(options.faults, faultText);
    options.tickMs = cl.tickMs;
    options.log = std::move(log);
    const auto address = ParseTcpListenAddress(cl.address);
    auto server = std::make_unique<TcpGameServer>(std::move(options));
    // If this throws, the unique_ptr destroys the server, and its destructor finds no thread to
    // join.
    server->Start(address.ip, address.port);
    return server;
}

}  // namespace devserver
