/*
 * Formats a failed Lua call for the log and wraps it in an exception.
 */
#include "platform/lua/lua_error.h"

#include <utility>

namespace platform {

std::string LuaError::ToString() const {
    return traceback.empty() ? message : message + "\n" + traceback;
}

// Bases are initialised first, so the message is copied before the error is moved.
LuaException::LuaException(LuaError error) : std::runtime_error(error.message), m_Error(std::move(error)) {}

}  // namespace platform
