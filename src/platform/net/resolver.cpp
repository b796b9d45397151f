/*
 * Turns a host name into distinct IPv4 strings through the system resolver, reporting failure by
 * exception.
 */
#include "platform/net/resolver.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <memory>

#include "platform/net/socket_error.h"

namespace platform {

std::vector<std::string> ResolveIPv4(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Fixing one socket type avoids repeated entries per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* raw = nullptr;
    const int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &raw);
    // This code is a getaddrinfo error, not an errno value, hence gai_strerror.
    if (rc != 0) throw SocketError(rc, "resolve '" + host + "': " + ::gai_strerror(rc));
    // Frees the list on every exit, including exceptions.
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> list(raw, &::freeaddrinfo);
    std::vector<std::string> out;
    for (const addrinfo* ai = list.get(); ai != nullptr; ai = ai->ai_next) {
        if (ai->ai_family != AF_INET) continue;
        char ip[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(ai->ai_addr)->sin_addr, ip, sizeof ip);
        bool seen = false;
        // A linear search keeps resolver order.
        for (const auto& s : out) seen = seen || s == ip;
        if (!seen) out.emplace_back(ip);
    }
    if (out.empty()) throw SocketError(EAI_NONAME, "resolve '" + host + "': no IPv4 address");
    return out;
}

}  // namespace platform
