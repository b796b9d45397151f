#pragma once
// Opaque shared handle to a function another environment owns (a Lua function, a host lambda), so that any
// callback parameter of a registered member accepts one.
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace platform {

class Value;

// Implemented by whoever owns the function. Invoke runs on the main thread; errors propagate as exceptions.
class ICallable {
public:
    virtual ~ICallable() = default;
    // False once the owning environment has closed; an invalid callable is never invoked.
    virtual bool IsValid() const { return true; }
    virtual Value Invoke(std::span<const Value> args) = 0;
    virtual std::string Describe() const { return "function"; }
};

class Callable {
public:
    Callable() = default;
    explicit Callable(std::shared_ptr<ICallable> impl) : m_Impl(std::move(impl)) {}
    static Callable FromFunction(std::function<Value(std::span<const Value>)> fn);

    // Empty (no function given) or invalid (its environment closed).
    bool IsValid() const { return m_Impl && m_Impl->IsValid(); }
    explicit operator bool() const { return IsValid(); }
    // Returns nil without calling when the callable is not valid.
    Value Invoke(std::span<const Value> args) const;
    template <class... A>
    Value operator()(A&&... args) const;

    ICallable* get() const { return m_Impl.get(); }
    const std::shared_ptr<ICallable>& impl() const { return m_Impl; }
    bool operator==(const Callable& o) const { return m_Impl == o.m_Impl; }

private:
    std::shared_ptr<ICallable> m_Impl;
};

// Base of the typed callables (delegate.h): holds the Callable they call.
class DelegateBase {
public:
    DelegateBase() = default;
    explicit DelegateBase(Callable c) : callable(std::move(c)) {}
    bool IsValid() const { return callable.IsValid(); }
    explicit operator bool() const { return IsValid(); }
    void Reset() { callable = Callable(); }

    Callable callable;
};

// Any other value owned by a script environment that the host keeps and hands back (a Lua table as `self`).
class ScriptRef {
public:
    virtual ~ScriptRef() = default;
    virtual bool IsValid() const { return true; }
    virtual std::string Describe() const { return "table"; }
};

}  // namespace platform
