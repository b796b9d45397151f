#pragma once
// Bounded lock-free queue for one producer thread and one consumer thread. Slots are reused in place, so a
// push or pop moves one value and touches two atomics; nothing is allocated after construction.
#include <atomic>
#include <cstddef>
#include <new>
#include <vector>

namespace platform {

template <class T>
class SpscQueue {
public:
    // Capacity is rounded up to a power of two.
    explicit SpscQueue(std::size_t capacity) {
        std::size_t n = 2;
        while (n < capacity) n <<= 1;
        m_Slots.resize(n);
        m_Mask = n - 1;
    }

    // Producer only. False when full (the value is left untouched).
    bool TryPush(T& value) {
        const std::size_t tail = m_Tail.load(std::memory_order_relaxed);
        if (tail - m_HeadCache > m_Mask) {
            m_HeadCache = m_Head.load(std::memory_order_acquire);
            if (tail - m_HeadCache > m_Mask) return false;
        }
        m_Slots[tail & m_Mask] = std::move(value);
        m_Tail.store(tail + 1, std::memory_order_release);
        return true;
    }

    // Consumer only. False when empty.
    bool TryPop(T& out) {
        const std::size_t head = m_Head.load(std::memory_order_relaxed);
        if (head == m_TailCache) {
            m_TailCache = m_Tail.load(std::memory_order_acquire);
            if (head == m_TailCache) return false;
        }
        out = std::move(m_Slots[head & m_Mask]);
        m_Slots[head & m_Mask] = T();  // drop what the slot still holds (clip references)
        m_Head.store(head + 1, std::memory_order_release);
        return true;
    }

    std::size_t capacity() const { return m_Mask + 1; }
    // Either side; exact only when the other side is idle.
    bool Empty() const {
        return m_Head.load(std::memory_order_acquire) == m_Tail.load(std::memory_order_acquire);
    }

private:
    static constexpr std::size_t kLine = 64;
    std::vector<T> m_Slots;
    std::size_t m_Mask = 0;
    alignas(kLine) std::atomic<std::size_t> m_Head{0};  // consumer's position
    std::size_t m_TailCache = 0;                        // consumer's view of m_Tail
    alignas(kLine) std::atomic<std::size_t> m_Tail{0};  // producer's position
    std::size_t m_HeadCache = 0;                        // producer's view of m_Head
};

}  // namespace platform
