// The plug-in's entry points and its Lua functions. Every entry point runs its Lua work inside one
// protected call, so neither a Lua error nor a C++ exception ever leaves through the C interface.
#include "xluaplus/xluaplus.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <lua.hpp>
#include <string>
#include <string_view>

#include "xluaplus/codec.h"

namespace {

// Handlers live until luaplus_close; the host calls the plug-in from its main thread only.
LUAPLUS_HANDLE_SENDER s_Sender = nullptr;
LUAPLUS_HANDLE_SAVER s_Saver = nullptr;

// Levels of the host's "LogPrint".
constexpr int kLevelError = 0;
constexpr int kLevelWarning = 2;

// Reads an error object without calling metamethods or converting numbers (which could allocate
// and so raise again outside protection).
std::string ErrorText(lua_State* L, int index) {
    if (lua_type(L, index) == LUA_TSTRING) {
        std::size_t n = 0;
        const char* s = lua_tolstring(L, index, &n);
        return std::string(s, n);
    }
    return std::string("(error object is a ") + luaL_typename(L, index) + " value)";
}

// Reports through the host's "LogPrint" when the scripts' world has it, else on stderr.
// Runs inside a protected call.
void Report(lua_State* L, int level, const std::string& text) {
    lua_getglobal(L, "LogPrint");
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        std::fprintf(stderr, "%s\n", text.c_str());
        return;
    }
    lua_pushinteger(L, level);
    lua_pushlstring(L, text.data(), text.size());
    if (lua_pcall(L, 2, 0, 0) != LUA_OK) {
        std::string why = ErrorText(L, -1);
        lua_pop(L, 1);
        std::fprintf(stderr, "%s (LogPrint failed: %s)\n", text.c_str(), why.c_str());
    }
}

int Traceback(lua_State* L) {
    const char* msg = lua_tostring(L, 1);
    if (msg == nullptr) msg = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
    luaL_traceback(L, L, msg, 1);
    return 1;
}

// Calls the script global `name` with the nargs values on top of the stack, which it consumes.
// A missing global drops the data with a warning; a script error is reported with its traceback.
void CallScript(lua_State* L, const char* name, int nargs) {
    const int base = lua_gettop(L) - nargs;
    lua_getglobal(L, name);
    if (!lua_isfunction(L, -1)) {
        lua_settop(L, base);
        Report(L, kLevelWarning, std::string("[xluaplus]") + name + " is not defined; the data is dropped");
        return;
    }
    lua_insert(L, base + 1);
    lua_pushcfunction(L, Traceback);
    lua_insert(L, base + 1);
    if (lua_pcall(L, nargs, 0, base + 1) != LUA_OK) {
        std::string error = ErrorText(L, -1);
        lua_settop(L, base);
        Report(L, kLevelError, std::string("[xluaplus]") + name + " error: " + error);
        return;
    }
    lua_settop(L, base);
}

template <class F>
int Trampoline(lua_State* L) {
    F& body = *static_cast<F*>(lua_touserdata(L, 1));
    lua_pop(L, 1);
    std::string error;
    try {
        body(L);
    } catch (const std::exception& e) {
        // Lua's own errors are not std::exception and pass through to the enclosing lua_pcall.
        error = e.what();
    }
    if (!error.empty()) {
        lua_pushlstring(L, error.data(), error.size());
        return lua_error(L);
    }
    return 0;
}

// Runs body(L) under lua_pcall. Only non-raising API calls happen outside the protected call, so
// nothing can unwind past the C interface.
template <class F>
bool Protect(lua_State* L, F& body, std::string& error) {
    if (!lua_checkstack(L, 8)) {
        error = "Lua stack exhausted";
        return false;
    }
    const int top = lua_gettop(L);
    lua_pushcfunction(L, &Trampoline<F>);  // a light C function: no allocation
    lua_pushlightuserdata(L, &body);
    const int status = lua_pcall(L, 1, 0, 0);
    if (status != LUA_OK) error = ErrorText(L, -1);
    lua_settop(L, top);
    return status == LUA_OK;
}

template <class F>
void RunEntry(lua_State* L, const char* entry, F body) noexcept {
    if (L == nullptr) return;
    try {
        std::string error;
        if (Protect(L, body, error)) return;
        std::string text = std::string("[xluaplus]") + entry + " failed: " + error;
        auto report = [&text](lua_State* L) { Report(L, kLevelError, text); };
        std::string again;
        if (!Protect(L, report, again)) std::fprintf(stderr, "%s\n", text.c_str());
    } catch (...) {
        // Reached only by our own C++ code outside the protected calls (say, bad_alloc while
        // building a text): every Lua call above is protected, so this never swallows a Lua error.
        std::fprintf(stderr, "[xluaplus]%s failed with an exception\n", entry);
    }
}

std::string_view Bytes(const uint8_t* data, uint32_t len) {
    if (data == nullptr) return {};
    return {reinterpret_cast<const char*>(data), len};
}

uint32_t CheckedLength(const std::string& bytes) {
    if (bytes.size() > 0xFFFFFFFFu) throw xluaplus::CodecError("encoded data exceeds 4 GiB");
    return static_cast<uint32_t>(bytes.size());
}

// xluaplus.send(value)
int LuaSend(lua_State* L) {
    luaL_checkany(L, 1);
    if (s_Sender == nullptr) return luaL_error(L, "xluaplus.send: no send handler is installed");
    std::string error;
    try {
        std::string bytes;
        xluaplus::EncodeLua(L, 1, bytes, "value");
        uint32_t len = CheckedLength(bytes);
        s_Sender(reinterpret_cast<const uint8_t*>(bytes.data()), len);
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (!error.empty()) return luaL_error(L, "xluaplus.send: %s", error.c_str());
    return 0;
}

// xluaplus.save(key, value)
int LuaSave(lua_State* L) {
    if (lua_type(L, 1) != LUA_TSTRING) {
        return luaL_error(L, "xluaplus.save: key must be a string, got %s", luaL_typename(L, 1));
    }
    std::size_t keyLen = 0;
    const char* key = lua_tolstring(L, 1, &keyLen);
    if (keyLen == 0) return luaL_error(L, "xluaplus.save: key must not be empty");
    // The host receives the key as a C string.
    if (std::memchr(key, 0, keyLen) != nullptr)
        return luaL_error(L, "xluaplus.save: key must not contain NUL");
    luaL_checkany(L, 2);
    if (s_Saver == nullptr) return luaL_error(L, "xluaplus.save: no save handler is installed");
    std::string error;
    try {
        std::string bytes = xluaplus::EncodeLuaSaveRecord(L, 1, 2);
        uint32_t len = CheckedLength(bytes);
        std::string hash = xluaplus::Sha1Hex(bytes);
        s_Saver(key, reinterpret_cast<const uint8_t*>(bytes.data()), len, hash.c_str());
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (!error.empty()) return luaL_error(L, "xluaplus.save: %s", error.c_str());
    return 0;
}

}  // namespace

extern "C" void luaplus_open(lua_State* L) {
    RunEntry(L, "luaplus_open", [](lua_State* L) {
        static const luaL_Reg kFunctions[] = {{"send", LuaSend}, {"save", LuaSave}, {nullptr, nullptr}};
        luaL_newlib(L, kFunctions);
        lua_pushvalue(L, -1);
        lua_setglobal(L, "xluaplus");
        luaL_getsubtable(L, LUA_REGISTRYINDEX, LUA_LOADED_TABLE);
        lua_pushvalue(L, -2);
        lua_setfield(L, -2, "xluaplus");
        lua_pop(L, 2);
    });
}

extern "C" void luaplus_sethandle_sender(lua_State* /*L*/, LUAPLUS_HANDLE_SENDER sender) {
    s_Sender = sender;
}

extern "C" void luaplus_sethandle_saver(lua_State* /*L*/, LUAPLUS_HANDLE_SAVER saver) {
    s_Saver = saver;
}

extern "C" void luaplus_loaddata(lua_State* L, const uint8_t* data, uint32_t len) {
    RunEntry(L, "luaplus_loaddata", [bytes = Bytes(data, len)](lua_State* L) {
        std::string error;
        try {
            xluaplus::DecodeLuaSaveRecord(L, bytes);
        } catch (const xluaplus::CodecError& e) {
            error = e.what();
        }
        if (!error.empty()) {
            Report(L, kLevelError,
                   "[xluaplus]luaplus_loaddata: cannot decode the save (" + std::to_string(bytes.size()) +
                       " bytes): " + error);
            return;
        }
        CallScript(L, "OnLoadData", 2);
    });
}

extern "C" void luaplus_recvnetdata(lua_State* L, const uint8_t* data, uint32_t len) {
    RunEntry(L, "luaplus_recvnetdata", [bytes = Bytes(data, len)](lua_State* L) {
        // No value is encoded in zero bytes. A warning carries no backtrace, so a flood of empty frames
        // costs the log a line each (counted by the host's logger) rather than a trace each.
        if (bytes.empty()) {
            Report(L, kLevelWarning, "[xluaplus]luaplus_recvnetdata: an empty message is dropped");
            return;
        }
        std::string error;
        try {
            xluaplus::DecodeLua(L, bytes);
        } catch (const xluaplus::CodecError& e) {
            error = e.what();
        }
        if (!error.empty()) {
            Report(L, kLevelError,
                   "[xluaplus]luaplus_recvnetdata: cannot decode the message (" +
                       std::to_string(bytes.size()) + " bytes): " + error);
            return;
        }
        CallScript(L, "OnNetMessage", 1);
    });
}

extern "C" void luaplus_close(void) {
    s_Sender = nullptr;
    s_Saver = nullptr;
}
