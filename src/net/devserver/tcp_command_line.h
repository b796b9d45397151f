#pragma once
// Command-line glue of the game server for gameshell-devserver's main:
//   --tcp ADDR                game server address HOST:PORT (port 0 picks a free one)
//   --blowfish-key HEX        Blowfish envelope key (4 to 56 bytes), the client's "network.blowfish_key"
//   --blowfish-key-file PATH  the same key read from a file, which keeps it out of the process list
//   --tcp-fault FAULTS          faults for every connection, "key=value,..." (repeatable; see tcp_faults.h)
//   --tick-ms N               send a tick message every N ms after the welcome
#include <CLI/CLI.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/devserver/tcp_game_server.h"

namespace devserver {

struct TcpCommandLine {
    std::string address;
    std::string blowfishKeyHex;
    std::string blowfishKeyFile;
    std::vector<std::string> faults;
    int tickMs = 0;
};

void AddTcpOptions(CLI::App& app, TcpCommandLine& commandLine);

// Starts the game server when --tcp was given (null otherwise). Throws std::exception with a readable
// message for a bad address, key or fault, or when the address cannot be bound.
std::unique_ptr<TcpGameServer> StartTcpServer(const TcpCommandLine& commandLine,
                                              std::function<void(const std::string& line)> log);

// "HOST:PORT" with an IPv4 address or a host name (resolved to IPv4); ":PORT" means 127.0.0.1.
struct TcpListenAddress {
    std::string ip;
    int port = 0;
};
TcpListenAddress ParseTcpListenAddress(const std::string& text);

// Hexadecimal text of 4 to 56 bytes; the message never quotes the text.
std::vector<std::uint8_t> ParseBlowfishKey(const std::string& hex);

}  // namespace devserver
