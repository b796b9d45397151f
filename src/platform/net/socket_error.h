#pragma once
// Error of a socket operation: the system error number and its text.
#include <stdexcept>
#include <string>

namespace platform {

class SocketError : public std::runtime_error {
public:
    SocketError(int code, const std::string& what) : std::runtime_error(what), m_Code(code) {}
    int Code() const { return m_Code; }

    // "<operation>: <strerror> (<errno>)"
    static SocketError FromErrno(const std::string& operation, int code);

private:
    int m_Code;
};

// Result of one send or receive: bytes moved (0 = orderly end of stream) or an error.
struct IoResult {
    long bytes = 0;
    int error = 0;  // errno, 0 when the call succeeded
    bool Ok() const { return error == 0; }
    std::string Message() const;
};

}  // namespace platform
