#pragma once
// Routines for scripts. A Lua function started on "CSCoroutine" runs as a Lua coroutine driven by a host
// routine: each value it yields says what to wait for —
//   nothing or nil           the next frame          coroutine.yield()
//   a number                 that many scaled seconds coroutine.yield(0.5)
//   CS.WaitForSeconds(s)     scaled seconds           CS.WaitForSecondsRealtime(s) unscaled seconds
//   CS.NextFrame()           the next frame           CS.WaitForEndOfFrame()       the end of the frame
//   a Coroutine handle       that routine to finish   a HostRoutine                that routine, nested
// A Lua error ends the routine and is logged with its traceback. The routine ends with the environment.
#include <functional>
#include <memory>
#include <string>

#include "platform/core/routine.h"

namespace platform {
class LuaEnvCore;
class LuaCallable;
}  // namespace platform

// A host routine handed to scripts (a registered method may return one); scripts start it with
// CSCoroutine:StartCoroutine(r) or yield it from a Lua routine.
struct HostRoutine {
    std::function<platform::Routine()> make;
    std::string name;
};

// The routine that drives `fn` as a Lua coroutine (null routine when the environment is gone).
platform::Routine MakeLuaRoutine(const platform::LuaCallable& fn);
