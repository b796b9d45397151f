/*
 * Calls a Lua function held by registry reference with untyped values, and builds the errors that
 * the typed templates share. Invoke runs Begin, pushes the arguments, then Finish and End. Begin's
 * EnterCall must be matched once on each path: by Abort when a push throws, by Failed when the
 * call fails, and by End otherwise.
 */
#include "platform/lua/lua_function.h"

#include "platform/core/log.h"
#include "platform/lua/lua_binding.h"
#include "platform/lua/lua_env.h"

namespace platform {

namespace {

void Report(LuaError&& e, LuaError* error, const std::string_view* prefix) {
    // Logging comes first because the next step moves the error away.
    if (prefix) Log::Error(std::string(*prefix) + e.ToString());
    if (error) *error = std::move(e);
}

}  // namespace

LuaError LuaErrorFromStack(lua_State* L, int status) {
    LuaError e;
    if (status != LUA_ERRRUN && status != LUA_ERRSYNTAX && status != LUA_ERRMEM && status != LUA_ERRERR) {
        // Lua's handler caught something that was not a Lua error: a host frame let a C++ exception out.
        e.message = "a host function let a C++ exception escape";
        return e;
    }
    std::size_t n = 0;
    const char* s = lua_type(L, -1) == LUA_TSTRING ? lua_tolstring(L, -1, &n) : nullptr;
    std::string text =
        s ? std::string(s, n) : std::string("(error object is a ") + luaL_typename(L, -1) + " value)";
    // The last marker is taken, so a message that quotes an earlier traceback keeps it. The
    // newline before the marker goes to neither part.
    const auto pos = text.rfind("\nstack traceback:");
    if (pos == std::string::npos) {
        e.message = std::move(text);
    } else {
        e.message = text.substr(0, pos);
        e.traceback = text.substr(pos + 1);
    }
    return e;
}

LuaCallable::LuaCallable(std::shared_ptr<LuaEnvCore> core, lua_State* L) : m_Ref(std::move(core), L) {}

void LuaCallable::Failed(lua_State* L, int status, LuaError* error, const std::string_view* prefix) const {
    // The error is read before the stack is cut. LeaveCall may run a deferred close, so L must not
    // be used after it; Report needs only the copied strings.
    LuaError e = LuaErrorFromStack(L, status);
    lua_settop(L, -3);  // the error and the handler
    m_Ref.core()->LeaveCall();
    Report(std::move(e), error, prefix);
}

int LuaCallable::LuaTraceback(lua_State* L) {
    return LuaBinding::Traceback(L);
}

Value LuaCallable::Invoke(std::span<const Value> args) {
    const int nargs = static_cast<int>(args.size());
    lua_State* L = Begin(nargs);
    if (!L) return Value();
    const int base = lua_gettop(L);
    try {
        for (const Value& a : args) LuaPushValue(L, a);
    } catch (...) {
        Abort(L, base);
        throw;
    }
    LuaError error;
    // Finish has already restored the stack and left the call on failure, so End must not follow
    // here.
    if (!Finish(L, nargs, 1, &error, nullptr)) throw LuaException(std::move(error));
    Value result;
    try {
        result = LuaToValue(L, -1);
    } catch (...) {
        End(L, 1);
        throw;
    }
    End(L, 1);
    return result;
}

std::string LuaCallable::Describe() const {
    lua_State* L = m_Ref.state();
    if (!L) return "Lua function (environment closed)";
    LuaStackGuard guard(L);
    m_Ref.Push(L);
    lua_Debug ar;
    // The ">" option pops the function that was just pushed.
    if (!lua_getinfo(L, ">S", &ar)) return "Lua function";
    if (ar.what && std::string_view(ar.what) == "C") return "Lua function (host)";
    return std::string("Lua function (") + ar.short_src + ":" + std::to_string(ar.linedefined) + ")";
}

namespace detail {

bool LuaCallHost(const Callable& c, std::span<const Value> args, Value* result, LuaError* error,
                 const std::string_view* prefix) {
    LuaError e;
    try {
        Value r = c.Invoke(args);
        if (result) *result = std::move(r);
        return true;
    } catch (const LuaException& ex) {
        e = ex.error();
    } catch (const std::exception& ex) {
        e.message = ex.what();
    }
    Report(std::move(e), error, prefix);
    return false;
}

void LuaCallInvalid(LuaError* error) {
    // Only the caller is told: nothing is logged for an empty or closed callable.
    if (error) *error = LuaError{"the callable is empty or its Lua environment has been closed", {}};
}

void LuaResultFailed(const std::string_view* prefix, LuaError* error, const char* what) {
    Report(LuaError{std::string("conversion failed: ") + what, {}}, error, prefix);
}

}  // namespace detail
}  // namespace platform
