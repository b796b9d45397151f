#include "platform/net/socket_error.h"

#include <cstring>

namespace platform {

namespace {
std::string ErrnoText(int code) {
    char buf[256];
    // GNU strerror_r returns the text, which may or may not live in buf.
    const char* text = strerror_r(code, buf, sizeof buf);
    return std::string(text) + " (" + std::to_string(code) + ")";
}
}  // namespace

SocketError SocketError::FromErrno(const std::string& operation, int code) {
    return SocketError(code, operation + ": " + ErrnoText(code));
}

std::string IoResult::Message() const {
    return error == 0 ? std::string() : ErrnoText(error);
}

}  // namespace platform
