#pragma once
// The outcome of an operation that can fail for reasons outside the program (a full disk, a bad download, a
// malformed file): ok, or the message that says what went wrong. Programmer errors stay exceptions.
//
//   Status Commit(...);                         if (Status s = cache.Commit(b, temp); !s) Log(s.message());
//   Result<Catalog> Parse(std::string_view);    if (auto r = Parse(text)) use(*r); else Log(r.message());
#include <optional>
#include <string>
#include <utility>

namespace platform {

class [[nodiscard]] Status {
public:
    // Ok.
    Status() = default;
    static Status Ok() { return {}; }
    static Status Error(std::string message) { return Status(std::move(message)); }

    bool ok() const { return !m_Message; }
    explicit operator bool() const { return ok(); }
    // What went wrong; empty when ok.
    const std::string& message() const {
        static const std::string none;
        return m_Message ? *m_Message : none;
    }

private:
    explicit Status(std::string message) : m_Message(std::move(message)) {}
    std::optional<std::string> m_Message;
};

// A value, or the error that kept it from being made.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_Value(std::move(value)) {}
    // An error: status must not be ok.
    Result(Status error) : m_Status(std::move(error)) {
        if (m_Status.ok()) m_Status = Status::Error("no value");
    }

    bool ok() const { return m_Value.has_value(); }
    explicit operator bool() const { return ok(); }
    const Status& status() const { return m_Status; }
    const std::string& message() const { return m_Status.message(); }

    T& operator*() { return *m_Value; }
    const T& operator*() const { return *m_Value; }
    T* operator->() { return &*m_Value; }
    const T* operator->() const { return &*m_Value; }

private:
    std::optional<T> m_Value;
    Status m_Status;
};

}  // namespace platform
