#pragma once
// Typed callables over Lua functions.
//
//   struct LuaDelegateFloatFloat : platform::LuaFunction<void(float, float)> { using
//   LuaFunction::LuaFunction; }; auto update = env.GetFunction<LuaDelegateFloatFloat>("Update");   // empty
//   when "Update" is not a function if (update) update.Call("LuaSystem::Update Exception ", dt, unscaledDt);
//
// A LuaFunction is a reflect Delegate, so registered members taking one accept a Lua function (or nil) from
// scripts. The function is held as a registry reference and always called on the environment's main
// thread, through the environment's protected call with a traceback. Once the environment is disposed the
// callable is invalid and is never invoked.
#include <lua.hpp>

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/lua/lua_error.h"
#include "platform/lua/lua_ref.h"
#include "platform/lua/lua_stack.h"
#include "platform/reflect/delegate.h"

namespace platform {

// The Callable implementation behind a Lua function.
class LuaCallable final : public ICallable {
public:
    // Pops the function on top of L.
    LuaCallable(std::shared_ptr<LuaEnvCore> core, lua_State* L);

    bool IsValid() const override { return m_Ref.IsValid(); }
    // Converts the arguments, calls, returns the first result (nil when none). A Lua error is thrown as
    // LuaException; an invalid callable returns nil without calling.
    Value Invoke(std::span<const Value> args) override;
    std::string Describe() const override;

    const LuaRegistryRef& registryRef() const { return m_Ref; }
    void Push(lua_State* L) const { m_Ref.Push(L); }

    // The LuaCallable behind a Callable, or null when it is empty or another kind.
    static LuaCallable* From(const Callable& c) {
        ICallable* p = c.get();
        return p && typeid(*p) == typeid(LuaCallable) ? static_cast<LuaCallable*>(p) : nullptr;
    }

    // Call protocol of the typed fast path, all relative to the stack top so that no absolute index is
    // needed. Begin makes room for `nargs` arguments and pushes the traceback handler and the function
    // (null when the environment is gone or the stack cannot grow); the caller pushes the arguments; Finish
    // runs the protected call and, on failure, fills `error` (when given), logs `prefix` + error (when
    // given) and restores the stack. On success the `nresults` results are on top until End. Abort(L, base)
    // undoes Begin when pushing the arguments failed; `base` is lua_gettop(L) right after Begin.
    lua_State* Begin(int nargs) const {
        lua_State* L = m_Ref.state();
        if (!L) return nullptr;
        // Like the auxiliary library, a few pushes rely on the free slots Lua guarantees to C code; longer
        // argument lists grow the stack first.
        if (nargs > kUncheckedArgs && !lua_checkstack(L, nargs + 2)) return nullptr;
        m_Ref.core()->EnterCall();
        lua_pushcfunction(L, &LuaTraceback);
        lua_rawgeti(L, LUA_REGISTRYINDEX, m_Ref.ref());
        return L;
    }
    bool Finish(lua_State* L, int nargs, int nresults, LuaError* error,
                const std::string_view* prefix) const {
        const int status = lua_pcall(L, nargs, nresults, -(nargs + 2));
        if (status == LUA_OK) return true;
        Failed(L, status, error, prefix);
        return false;
    }
    void End(lua_State* L, int nresults) const {
        lua_settop(L, -(nresults + 2));  // the results and the handler
        m_Ref.core()->LeaveCall();       // a deferred close keeps the core alive while it runs
    }
    void Abort(lua_State* L, int base) const {
        lua_settop(L, base - 2);
        m_Ref.core()->LeaveCall();
    }

    static constexpr int kUncheckedArgs = 3;

    // The message handler of every protected call: appends the Lua traceback to the message.
    static int LuaTraceback(lua_State* L);

private:
    void Failed(lua_State* L, int status, LuaError* error, const std::string_view* prefix) const;

    LuaRegistryRef m_Ref;
};

template <class R>
struct LuaCallResult {
    bool ok = false;
    R value{};
    LuaError error;
    explicit operator bool() const { return ok; }
};
template <>
struct LuaCallResult<void> {
    bool ok = false;
    LuaError error;
    explicit operator bool() const { return ok; }
};

namespace detail {
// Calls a non-Lua Callable behind a LuaFunction (a host function), catching its exceptions.
bool LuaCallHost(const Callable& c, std::span<const Value> args, Value* result, LuaError* error,
                 const std::string_view* prefix);
// Error result for an empty or closed callable.
void LuaCallInvalid(LuaError* error);
// An argument or result that does not convert: fills `error` and logs it under `prefix` (each when given).
void LuaResultFailed(const std::string_view* prefix, LuaError* error, const char* what);

// Arguments whose push cannot throw a C++ exception (numbers, booleans, strings, objects, references).
template <class T>
constexpr bool LuaPushNoThrowOne =
    std::is_arithmetic_v<std::remove_cvref_t<T>> || std::is_enum_v<std::remove_cvref_t<T>> ||
    std::is_same_v<std::remove_cvref_t<T>, std::string> ||
    std::is_same_v<std::remove_cvref_t<T>, std::string_view> ||
    std::is_same_v<std::remove_cvref_t<T>, const char*> || ScriptRefPointer<std::remove_cvref_t<T>>;
template <class... T>
constexpr bool LuaPushNoThrow = (LuaPushNoThrowOne<T> && ...);
}  // namespace detail

template <class Sig>
class LuaFunction;

template <class R, class... A>
class LuaFunction<R(A...)> : public Delegate<R(A...)> {
public:
    using Delegate<R(A...)>::Delegate;
    LuaFunction() = default;

    // Never throws. Fails when the callable is empty or closed, or the call raised an error.
    LuaCallResult<R> TryCall(A... args) const {
        LuaCallResult<R> r;
        Outcome o;
        if constexpr (std::is_void_v<R>)
            o = Run(nullptr, &r.error, nullptr, args...);
        else
            o = Run(&r.value, &r.error, nullptr, args...);
        if (o == Outcome::Invalid) detail::LuaCallInvalid(&r.error);
        r.ok = o == Outcome::Ok;
        return r;
    }

    // Does nothing (false / nullopt) when empty or closed; a failed call is logged as an error line
    // prefix + message + "\n" + traceback.
    auto Call(std::string_view prefix, A... args) const {
        if constexpr (std::is_void_v<R>) {
            return Run(nullptr, nullptr, &prefix, args...) == Outcome::Ok;
        } else {
            std::optional<R> out;
            R value{};
            if (Run(&value, nullptr, &prefix, args...) == Outcome::Ok) out = std::move(value);
            return out;
        }
    }

    // Throws LuaException when the call fails; does nothing (R{}) when empty or closed.
    R operator()(A... args) const {
        LuaError error;
        if constexpr (std::is_void_v<R>) {
            if (Run(nullptr, &error, nullptr, args...) == Outcome::Failed)
                throw LuaException(std::move(error));
        } else {
            R value{};
            if (Run(&value, &error, nullptr, args...) == Outcome::Failed)
                throw LuaException(std::move(error));
            return value;
        }
    }

private:
    using Result = std::conditional_t<std::is_void_v<R>, int, R>;
    enum class Outcome { Ok, Failed, Invalid };

    Outcome Run(Result* out, LuaError* error, const std::string_view* prefix, A... args) const {
        if (const LuaCallable* fn = LuaCallable::From(this->callable)) {
            constexpr int nargs = static_cast<int>(sizeof...(A));
            constexpr int nresults = std::is_void_v<R> ? 0 : 1;
            lua_State* L = fn->Begin(nargs);
            if (!L) return Outcome::Invalid;
            if constexpr (!detail::LuaPushNoThrow<A...>) {
                const int base = lua_gettop(L);
                try {
                    (LuaPush(L, args), ...);
                } catch (const std::exception& e) {
                    fn->Abort(L, base);
                    detail::LuaResultFailed(prefix, error, e.what());
                    return Outcome::Failed;
                }
            } else {
                (LuaPush(L, args), ...);
            }
            if (!fn->Finish(L, nargs, nresults, error, prefix)) return Outcome::Failed;
            if constexpr (!std::is_void_v<R>) {
                try {
                    // A function that returns nothing gives the default (false, 0, empty), as Delegate does.
                    *out = lua_isnil(L, -1) ? R{} : LuaTo<R>(L, -1);
                } catch (const std::exception& e) {
                    fn->End(L, nresults);
                    detail::LuaResultFailed(prefix, error, e.what());
                    return Outcome::Failed;
                }
            }
            fn->End(L, nresults);
            return Outcome::Ok;
        }
        if (!this->callable.IsValid()) return Outcome::Invalid;
        const std::array<Value, sizeof...(A) + 1> values{ToValue(args)..., Value()};
        Value result;
        if (!detail::LuaCallHost(this->callable, std::span<const Value>(values.data(), sizeof...(A)), &result,
                                 error, prefix))
            return Outcome::Failed;
        if constexpr (!std::is_void_v<R>) {
            try {
                *out = result.IsNil() ? R{} : FromValue<R>(result);
            } catch (const std::exception& e) {
                detail::LuaResultFailed(prefix, error, e.what());
                return Outcome::Failed;
            }
        }
        return Outcome::Ok;
    }
};

}  // namespace platform
