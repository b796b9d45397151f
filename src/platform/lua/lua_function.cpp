#include "platform/lua/lua_function.h"

#include "platform/core/log.h"
#include "platform/lua/lua_binding.h"
#include "platform/lua/lua_env.h"

namespace platform {

namespace {

void Report(LuaError&& e, LuaError* error, const std::string_view* prefix) {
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

LuaCallable::Frame LuaCallable::Begin(int nargs) const {
    lua_State* L = m_Ref.state();
    if (!L || !lua_checkstack(L, nargs + 3)) return {};
    m_Ref.core()->EnterCall();
    const int base = lua_gettop(L) + 1;
    lua_pushcfunction(L, &LuaBinding::Traceback);
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_Ref.ref());
    return {L, base};
}

bool LuaCallable::Finish(const Frame& frame, int nargs, int nresults, LuaError* error,
                         const std::string_view* prefix) const {
    const int status = lua_pcall(frame.L, nargs, nresults, frame.base);
    if (status == LUA_OK) return true;
    LuaError e = LuaErrorFromStack(frame.L, status);
    End(frame);
    Report(std::move(e), error, prefix);
    return false;
}

void LuaCallable::End(const Frame& frame) const {
    lua_settop(frame.L, frame.base - 1);
    // Keeps the core while a deferred close may run.
    std::shared_ptr<LuaEnvCore> core = m_Ref.core();
    core->LeaveCall();
}

Value LuaCallable::Invoke(std::span<const Value> args) {
    const Frame frame = Begin(static_cast<int>(args.size()));
    if (!frame.L) return Value();
    try {
        for (const Value& a : args) LuaPushValue(frame.L, a);
    } catch (...) {
        Abort(frame);
        throw;
    }
    LuaError error;
    if (!Finish(frame, static_cast<int>(args.size()), 1, &error, nullptr))
        throw LuaException(std::move(error));
    Value result;
    try {
        result = LuaToValue(frame.L, -1);
    } catch (...) {
        End(frame);
        throw;
    }
    End(frame);
    return result;
}

std::string LuaCallable::Describe() const {
    lua_State* L = m_Ref.state();
    if (!L) return "Lua function (environment closed)";
    LuaStackGuard guard(L);
    m_Ref.Push(L);
    lua_Debug ar;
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
    if (error) *error = LuaError{"the callable is empty or its Lua environment has been closed", {}};
}

void LuaResultFailed(const std::string_view* prefix, LuaError* error, const char* what) {
    Report(LuaError{std::string("conversion failed: ") + what, {}}, error, prefix);
}

}  // namespace detail
}  // namespace platform
