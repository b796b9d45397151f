/*
 * Runs a Lua function as a coroutine inside a host routine. MakeLuaRoutine puts the function on a
 * new Lua thread and hands it to Drive, which loops: resume the thread, let ReadWait translate the
 * yielded value into a Wait, then co_await what that describes. The Lua state is touched just
 * between EnterCall and LeaveCall, and the waiting happens outside that pair.
 */
#include "lua/lua_routine.h"

#include <lua.hpp>

#include "platform/lua/lua_env.h"
#include "platform/reflect/type_builder.h"
#include "shell/logger.h"

namespace {

enum class WaitKind { NextFrame, EndOfFrame, Seconds, Realtime, Handle, Host, Invalid };

// What a yield asked for, copied off the Lua stack so that it stays usable after LeaveCall. Which
// of the other fields has a meaning depends on `kind`.
struct Wait {
    WaitKind kind = WaitKind::NextFrame;
    float seconds = 0.0f;
    platform::RoutineHandle handle;
    HostRoutine host;
    std::string what;
};

// Looks at the first yielded value and ignores the rest: yield(0.5, x) waits half a second. The
// values stay on the stack for the caller to pop.
Wait ReadWait(lua_State* co, int nres) {
    Wait w;
    if (nres <= 0 || lua_isnil(co, -nres)) return w;
    const int idx = lua_absindex(co, -nres);
    // lua_type is used because lua_isnumber would also accept a numeric string such as "2".
    if (lua_type(co, idx) == LUA_TNUMBER) {
        w.kind = WaitKind::Seconds;
        w.seconds = static_cast<float>(lua_tonumber(co, idx));
        return w;
    }
    const platform::Value v = platform::LuaToValue(co, idx);
    if (v.kind() == platform::ValueKind::Boxed) {
        const platform::BoxedValue& b = v.AsBoxed();
        if (auto* s = b.As<platform::WaitForSeconds>()) {
            w.kind = WaitKind::Seconds;
            w.seconds = s->seconds;
        } else if (auto* r = b.As<platform::WaitForSecondsRealtime>()) {
            w.kind = WaitKind::Realtime;
            w.seconds = r->seconds;
        } else if (b.As<platform::WaitForEndOfFrame>()) {
            w.kind = WaitKind::EndOfFrame;
        } else if (b.As<platform::NextFrame>()) {
            w.kind = WaitKind::NextFrame;
        } else if (auto* h = b.As<platform::RoutineHandle>()) {
            w.kind = WaitKind::Handle;
            w.handle = *h;
        } else if (auto* host = b.As<HostRoutine>()) {
            w.kind = WaitKind::Host;
            w.host = *host;
        } else {
            w.kind = WaitKind::Invalid;
        }
    } else {
        w.kind = WaitKind::Invalid;
    }
    if (w.kind == WaitKind::Invalid) w.what = v.TypeName();
    return w;
}

// The parameters are taken by value because the coroutine frame outlives the caller. `thread`
// anchors `co` in the registry; without it the garbage collector could free the Lua thread during
// a wait.
platform::Routine Drive(std::shared_ptr<platform::LuaEnvCore> core, platform::LuaRegistryRef thread,
                        lua_State* co) {
    for (;;) {
        // Checked again on each round, since the environment may have closed while the routine was
        // waiting.
        if (!core->alive() || !thread.IsValid()) co_return;
        lua_State* L = core->L;
        int nres = 0;
        Wait wait;
        std::string error;
        core->EnterCall();
        // No arguments are passed, so a yield in the script returns nothing. The first resume
        // starts the function that MakeLuaRoutine moved onto `co`.
        const int status = lua_resume(co, L, 0, &nres);
        if (status == LUA_YIELD) {
            try {
                wait = ReadWait(co, nres);
            } catch (const std::exception& e) {
                wait.kind = WaitKind::Invalid;
                wait.what = e.what();
            }
            lua_pop(co, nres);
        } else if (status != LUA_OK) {
            const char* msg = lua_tostring(co, -1);
            // After an error the stack of `co` is not unwound, so its traceback can still be read;
            // it has to be taken before lua_settop clears that stack. The text lands on L and is
            // copied before the pop.
            luaL_traceback(L, co, msg ? msg : "(error object is not a string)", 0);
            error = lua_tostring(L, -1);
            lua_pop(L, 1);
            lua_settop(co, 0);
        }
        // Leaving may finish a close requested meanwhile; nothing of the state is touched after it.
        core->LeaveCall();
        // Values returned by the finished function are ignored.
        if (status == LUA_OK) co_return;
        if (status != LUA_YIELD) {
            Logger::Error("[LuaSystem]CSCoroutine Exception " + error);
            co_return;
        }
        switch (wait.kind) {
            case WaitKind::NextFrame:
                co_await platform::NextFrame{};
                break;
            case WaitKind::EndOfFrame:
                co_await platform::WaitForEndOfFrame{};
                break;
            case WaitKind::Seconds:
                co_await platform::WaitForSeconds{wait.seconds};
                break;
            case WaitKind::Realtime:
                co_await platform::WaitForSecondsRealtime{wait.seconds};
                break;
            case WaitKind::Handle:
                co_await wait.handle;
                break;
            case WaitKind::Host:
                // A HostRoutine without `make` gives nothing to wait for, and the script resumes
                // at once.
                if (wait.host.make) co_await wait.host.make();
                break;
            // Waiting a frame keeps a script that yields unsupported values in a loop from
            // blocking the main loop.
            case WaitKind::Invalid:
                Logger::Error("[LuaSystem]CSCoroutine cannot wait for a " + wait.what +
                              "; waiting one frame");
                co_await platform::NextFrame{};
                break;
        }
    }
}

}  // namespace

platform::Routine MakeLuaRoutine(const platform::LuaCallable& fn) {
    lua_State* L = fn.registryRef().state();
    if (!L) return {};
    platform::LuaStackGuard guard(L);
    lua_State* co = lua_newthread(L);
    fn.Push(L);
    // Moves the function to `co`, where the first resume expects it, and leaves the thread on top
    // of L for the registry reference to pop.
    lua_xmove(L, co, 1);
    platform::LuaRegistryRef thread(fn.registryRef().core(), L);  // pops the thread, keeps it alive
    return Drive(fn.registryRef().core(), std::move(thread), co);
}

// Registers the values ReadWait recognizes, under the names scripts use. RoutineHandle appears as
// "Coroutine". It and HostRoutine get no constructor here, and `make` is not exposed, so scripts
// receive these two from the host.
void RegisterLuaRoutineTypes() {
    using namespace platform;
    Register<WaitForSeconds>("WaitForSeconds")
        .Doc("Yielded from a Lua routine: resume after that many seconds of scaled time.")
        .Constructor<float>({"seconds"})
        .Field("seconds", &WaitForSeconds::seconds);
    Register<WaitForSecondsRealtime>("WaitForSecondsRealtime")
        .Doc("Yielded from a Lua routine: resume after that many seconds of unscaled time.")
        .Constructor<float>({"seconds"})
        .Field("seconds", &WaitForSecondsRealtime::seconds);
    Register<WaitForEndOfFrame>("WaitForEndOfFrame")
        .Doc("Yielded from a Lua routine: resume at the end of the frame.")
        .Constructor<>();
    Register<NextFrame>("NextFrame")
        .Doc("Yielded from a Lua routine: resume in the next frame.")
        .Constructor<>();
    Register<RoutineHandle>("Coroutine")
        .Doc("A started routine.")
        .Property("IsRunning", &RoutineHandle::IsRunning);
    Register<HostRoutine>("HostRoutine")
        .Doc("A host routine: start it on CSCoroutine or yield it from a Lua routine.")
        .Field("name", &HostRoutine::name);
}
