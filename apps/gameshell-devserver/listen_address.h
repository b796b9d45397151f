#pragma once
// "HOST:PORT" as given on the command line: "127.0.0.1:8080", "[::1]:0", ":0" (loopback), "localhost:80".
#include <string>

namespace devserver {

struct ListenAddress {
    std::string host;
    int port = 0;
};

// Throws std::invalid_argument with a readable message.
ListenAddress ParseListenAddress(const std::string& text);

}  // namespace devserver
