#pragma once
// A failed call into Lua: the error message and the Lua stack trace where it was raised.
#include <stdexcept>
#include <string>

namespace platform {

struct LuaError {
    std::string message;
    // "stack traceback:\n\t..." as Lua prints it; empty when the failure happened outside Lua.
    std::string traceback;

    // message + "\n" + traceback, the form error lines are logged in.
    std::string ToString() const;
};

// Thrown by the throwing call forms (DoStringOrThrow, LuaFunction::operator(), Callable::Invoke on a Lua
// function); what() is the message.
class LuaException : public std::runtime_error {
public:
    explicit LuaException(LuaError error);
    const LuaError& error() const { return m_Error; }
    const std::string& traceback() const { return m_Error.traceback; }

private:
    LuaError m_Error;
};

}  // namespace platform
