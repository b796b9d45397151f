#pragma once
// Key that groups tweens for kill / complete / pause by target: an object address or a numeric id.
#include <cstdint>
#include <functional>

namespace platform {

class TweenTarget {
public:
    TweenTarget() = default;
    // Any object address is a key (a component, a map, a Lua-side table...); null means no target.
    TweenTarget(const void* object)  // NOLINT(google-explicit-constructor): pointers are targets
        : m_Kind(object ? Kind::Address : Kind::None), m_Key(reinterpret_cast<std::uintptr_t>(object)) {}
    // Numeric keys never collide with addresses.
    static TweenTarget Id(std::int64_t id) {
        TweenTarget t;
        t.m_Kind = Kind::Number;
        t.m_Key = static_cast<std::uintptr_t>(id);
        return t;
    }

    bool IsSet() const { return m_Kind != Kind::None; }
    explicit operator bool() const { return IsSet(); }
    bool operator==(const TweenTarget&) const = default;
    std::size_t Hash() const { return std::hash<std::uintptr_t>()(m_Key) ^ static_cast<std::size_t>(m_Kind); }

private:
    enum class Kind : std::uint8_t { None, Address, Number };
    Kind m_Kind = Kind::None;
    std::uintptr_t m_Key = 0;
};

}  // namespace platform
