#pragma once
// A plain C++ tree of the values that travel in messages and saves, for code that handles the
// payloads without a Lua state (the development game server, tools, tests).
#include <cstdint>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace xluaplus {

// Any failure to encode or decode; the message says what and where.
class CodecError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Bytes that are not meant as text (MessagePack bin). Lua sees them as a string like any other.
struct Binary {
    std::string bytes;
    bool operator==(const Binary&) const = default;
};

class Value {
public:
    enum class Kind { Nil, Bool, Int, Float, String, Binary, Array, Map };
    using Array = std::vector<Value>;
    // Lua table keys that the codec carries: integers and strings. The ordering of std::map
    // (integers ascending, then strings bytewise) is the canonical key order of the encoding.
    using Key = std::variant<std::int64_t, std::string>;
    using Map = std::map<Key, Value>;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : m_data(b) {}
    template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) Value(T i) : m_data(CheckedInt(i)) {}
    Value(double d) : m_data(d) {}
    Value(float f) : m_data(static_cast<double>(f)) {}
    Value(std::string s) : m_data(std::move(s)) {}
    Value(std::string_view s) : m_data(std::string(s)) {}
    Value(const char* s) : m_data(std::string(s)) {}
    Value(xluaplus::Binary b) : m_data(std::move(b)) {}
    Value(Array a) : m_data(std::move(a)) {}
    Value(Map m) : m_data(std::move(m)) {}

    Kind GetKind() const { return static_cast<Kind>(m_data.index()); }
    bool IsNil() const { return GetKind() == Kind::Nil; }

    // Accessors throw CodecError when the value is of another kind.
    bool AsBool() const { return Get<bool>("a boolean"); }
    std::int64_t AsInt() const { return Get<std::int64_t>("an integer"); }
    double AsFloat() const { return Get<double>("a float"); }
    // Text of a String, or the bytes of a Binary.
    const std::string& AsString() const;
    const Array& AsArray() const { return Get<Array>("an array"); }
    Array& AsArray() { return GetMutable<Array>("an array"); }
    const Map& AsMap() const { return Get<Map>("a map"); }
    Map& AsMap() { return GetMutable<Map>("a map"); }

    // The entry under key of a map, or null when absent or when this is not a map.
    const Value* Find(const Key& key) const;

    bool operator==(const Value& other) const = default;

    static const char* KindName(Kind kind);

private:
    template <class T>
    static std::int64_t CheckedInt(T i) {
        if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(std::int64_t)) {
            if (i > static_cast<T>(std::numeric_limits<std::int64_t>::max())) {
                throw CodecError("integer " + std::to_string(i) + " is out of the signed 64-bit range");
            }
        }
        return static_cast<std::int64_t>(i);
    }
    template <class T>
    const T& Get(const char* what) const {
        if (const T* p = std::get_if<T>(&m_data)) return *p;
        ThrowKind(what);
    }
    template <class T>
    T& GetMutable(const char* what) {
        if (T* p = std::get_if<T>(&m_data)) return *p;
        ThrowKind(what);
    }
    [[noreturn]] void ThrowKind(const char* what) const;

    // Index order matches Kind.
    std::variant<std::monostate, bool, std::int64_t, double, std::string, xluaplus::Binary, Array, Map>
        m_data;
};

}  // namespace xluaplus
