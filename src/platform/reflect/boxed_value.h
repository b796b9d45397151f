#pragma once
// A copy of a registered value type that has no slot of its own in Value (Color32, Matrix4x4, Ray, ...).
// Shared until written: Mutable() copies first when someone else holds the same data.
#include <memory>
#include <typeindex>
#include <utility>

namespace platform {

class TypeInfo;

class BoxedValue {
public:
    BoxedValue() = default;
    template <class T>
    static BoxedValue Make(T value) {
        BoxedValue b;
        b.m_Type = typeid(T);
        b.m_Data = std::make_shared<T>(std::move(value));
        b.m_Clone = [](const void* p) -> std::shared_ptr<void> {
            return std::make_shared<T>(*static_cast<const T*>(p));
        };
        return b;
    }

    std::type_index type() const { return m_Type; }
    // The registered type, or null when the C++ type was never registered.
    const TypeInfo* info() const;
    const void* Get() const { return m_Data.get(); }
    void* Mutable() {
        if (m_Data && m_Data.use_count() > 1) m_Data = m_Clone(m_Data.get());
        return m_Data.get();
    }
    template <class T>
    const T* As() const {
        return m_Type == typeid(T) ? static_cast<const T*>(m_Data.get()) : nullptr;
    }
    bool operator==(const BoxedValue& o) const { return m_Data == o.m_Data; }

private:
    std::type_index m_Type = typeid(void);
    std::shared_ptr<void> m_Data;
    std::shared_ptr<void> (*m_Clone)(const void*) = nullptr;
};

}  // namespace platform
