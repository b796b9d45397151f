#pragma once
#include <cstddef>
#include <memory>
#include <new>
#include <span>
#include <vector>

#include "platform/reflect/value.h"

namespace platform::lua_detail {

// Arguments converted for one call; up to a few live on the C++ stack and only the converted ones are
// ever constructed.
class ArgBuffer {
public:
    explicit ArgBuffer(std::size_t capacity) {
        if (capacity > kInline) {
            m_Heap.reserve(capacity);
            m_Data = nullptr;
        } else {
            m_Data = reinterpret_cast<Value*>(m_Storage);
        }
    }
    ~ArgBuffer() { Clear(); }
    ArgBuffer(const ArgBuffer&) = delete;
    ArgBuffer& operator=(const ArgBuffer&) = delete;

    // Constructs the next argument from make() in place.
    template <class Make>
    void AddFrom(Make&& make) {
        if (m_Data)
            new (m_Data + m_Size) Value(make());
        else
            m_Heap.push_back(make());
        ++m_Size;
    }
    void Clear() {
        if (m_Data)
            std::destroy_n(m_Data, m_Size);
        else
            m_Heap.clear();
        m_Size = 0;
    }
    std::span<Value> span() { return m_Data ? std::span<Value>(m_Data, m_Size) : std::span<Value>(m_Heap); }

private:
    static constexpr std::size_t kInline = 6;
    alignas(Value) unsigned char m_Storage[kInline * sizeof(Value)];
    Value* m_Data;
    std::vector<Value> m_Heap;
    std::size_t m_Size = 0;
};

}  // namespace platform::lua_detail
