#pragma once
// Typed callables: a Callable with a fixed C++ signature. Host classes declare their callback types as
//   struct LuaDelegateFloat : platform::Delegate<void(float)> { using Delegate::Delegate; };
// and register the name with RegisterDelegate<LuaDelegateFloat>("LuaDelegateFloat", {"delta"}).
// Any Callable converts to any delegate type; an empty or closed one makes a call do nothing.
#include <array>
#include <span>
#include <type_traits>
#include <utility>

#include "platform/reflect/callable.h"
#include "platform/reflect/convert.h"

namespace platform {

template <class Sig>
class Delegate;

template <class R, class... A>
class Delegate<R(A...)> : public DelegateBase {
public:
    using DelegateSignature = R(A...);
    using DelegateBase::DelegateBase;
    Delegate() = default;

    // Does nothing (and returns R{}) when the callable is empty or its environment has closed. Errors raised
    // by the function propagate to the caller.
    R operator()(A... args) const {
        if (!callable.IsValid()) {
            if constexpr (std::is_void_v<R>)
                return;
            else
                return R{};
        }
        const std::array<Value, sizeof...(A) + 1> values{ToValue(args)..., Value()};
        Value result = callable.get()->Invoke(std::span<const Value>(values.data(), sizeof...(A)));
        if constexpr (!std::is_void_v<R>) {
            // A script function that returns nothing gives the default (false, 0, empty).
            if constexpr (std::is_default_constructible_v<R>)
                if (result.IsNil()) return R{};
            return FromValue<R>(result);
        }
    }

    static const TypeRef* ResultType() { return TypeOf<R>(); }
    static std::span<const TypeRef* const> ParamTypes() {
        static const std::array<const TypeRef*, sizeof...(A) + 1> types{TypeOf<A>()..., nullptr};
        return std::span<const TypeRef* const>(types.data(), sizeof...(A));
    }
};

namespace detail {

template <class F>
struct FunctionMaker;
template <class R, class... A>
struct FunctionMaker<std::function<R(A...)>> {
    static std::function<R(A...)> Make(Callable c) {
        if (!c.get()) return {};
        Delegate<R(A...)> d(std::move(c));
        return [d](A... args) -> R { return d(std::forward<A>(args)...); };
    }
};

template <class F>
F FunctionFromCallable(Callable c) {
    return FunctionMaker<F>::Make(std::move(c));
}

template <class R, class... A>
Callable CallableFromFunction(const std::function<R(A...)>& f) {
    return Callable::FromFunction([f](std::span<const Value> args) -> Value {
        if (args.size() < sizeof...(A))
            throw ReflectError("function: expected " + std::to_string(sizeof...(A)) + " arguments, got " +
                               std::to_string(args.size()));
        return [&]<std::size_t... I>(std::index_sequence<I...>)->Value {
            if constexpr (std::is_void_v<R>) {
                f(FromValue<std::remove_cvref_t<A>>(args[I])...);
                return Value();
            } else {
                return ToValue(f(FromValue<std::remove_cvref_t<A>>(args[I])...));
            }
        }
        (std::index_sequence_for<A...>{});
    });
}

}  // namespace detail
}  // namespace platform
