#pragma once
// Weak handle to an engine object: table slot plus generation, null once the target is destroyed.
#include <cstdint>
#include <functional>
#include <type_traits>

namespace platform {

class Object;

namespace detail {
// Looks the slot up in the current world's object table; null when the generation no longer matches.
Object* ResolveRef(std::uint32_t slot, std::uint32_t generation);
}  // namespace detail

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) {
        if (target && !target->IsDestroyed()) {
            m_Slot = target->m_Slot;
            m_Generation = target->m_Generation;
        }
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : m_Slot(other.m_Slot), m_Generation(other.m_Generation) {}

    T* Get() const {
        if (m_Slot == kNone) return nullptr;
        return static_cast<T*>(detail::ResolveRef(m_Slot, m_Generation));
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    // Same target, whether or not it is still alive.
    bool SameAs(const Ref& o) const { return m_Slot == o.m_Slot && m_Generation == o.m_Generation; }
    bool operator==(const Ref& o) const { return SameAs(o); }
    bool operator!=(const Ref& o) const { return !SameAs(o); }
    void Reset() { m_Slot = kNone, m_Generation = 0; }

    std::size_t Hash() const { return (std::size_t(m_Slot) << 32) ^ m_Generation; }

private:
    template <class U>
    friend class Ref;
    static constexpr std::uint32_t kNone = 0xffffffffu;
    std::uint32_t m_Slot = kNone;
    std::uint32_t m_Generation = 0;
};

}  // namespace platform

template <class T>
struct std::hash<platform::Ref<T>> {
    std::size_t operator()(const platform::Ref<T>& r) const { return r.Hash(); }
};
