#pragma once
// Host name resolution (IPv4).
#include <string>
#include <vector>

namespace platform {

// The IPv4 addresses of host in resolver order, as dotted text. Throws SocketError when the name
// does not resolve or has no IPv4 address.
std::vector<std::string> ResolveIPv4(const std::string& host);

}  // namespace platform
