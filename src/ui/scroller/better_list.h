#pragma once
// A growable list whose storage is open to its users: the first `size` slots of `buffer` are the elements.
// It grows to max(2 x capacity, 32) when full and never shrinks on removal, so steady use does not
// allocate; Trim and Release give storage back.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>

template <class T>
class BetterList {
public:
    // Positive when left must come after right.
    using CompareFunc = std::function<int(const T& left, const T& right)>;

    std::unique_ptr<T[]> buffer;  // null until the first insertion
    int size = 0;

    int capacity() const { return m_Capacity; }

    void Add(const T& item) {
        if (!buffer || size == m_Capacity) AllocateMore();
        buffer[size++] = item;
    }
    void AddStart(const T& item) { Insert(0, item); }
    // Within 0..size-1 the tail moves up; any other index appends.
    void Insert(int index, const T& item) {
        if (!buffer || size == m_Capacity) AllocateMore();
        if (index >= 0 && index < size) {
            for (int i = size; i > index; --i) buffer[i] = std::move(buffer[i - 1]);
            buffer[index] = item;
            ++size;
        } else {
            Add(item);
        }
    }
    bool Contains(const T& item) const { return IndexOf(item) >= 0; }
    int IndexOf(const T& item) const {
        if (!buffer) return -1;
        for (int i = 0; i < size; ++i)
            if (buffer[i] == item) return i;
        return -1;
    }
    bool Remove(const T& item) {
        const int i = IndexOf(item);
        if (i < 0) return false;
        RemoveAt(i);
        return true;
    }
    T RemoveAt(int index) {
        if (!buffer || index < 0 || index >= size) return T{};
        T item = std::move(buffer[index]);
        --size;
        for (int i = index; i < size; ++i) buffer[i] = std::move(buffer[i + 1]);
        buffer[size] = T{};
        return item;
    }
    T Pop() {
        if (!buffer || size == 0) return T{};
        T item = std::move(buffer[--size]);
        buffer[size] = T{};
        return item;
    }
    T First() const { return buffer && size > 0 ? buffer[0] : T{}; }
    T Last() const { return buffer && size > 0 ? buffer[size - 1] : T{}; }
    // Keeps the storage and what it holds.
    void Clear() { size = 0; }
    void Release() {
        buffer.reset();
        m_Capacity = 0;
        size = 0;
    }
    void Trim() {
        if (size <= 0) {
            Release();
            return;
        }
        if (size < m_Capacity) Reallocate(size);
    }
    // Trims and hands out the storage itself (null when empty).
    T* ToArray() {
        Trim();
        return buffer.get();
    }
    // Reads and writes slots directly: past `size` inside the storage reaches whatever the slot holds.
    T& operator[](int i) {
        if (!buffer || i < 0 || i >= m_Capacity) throw std::out_of_range("BetterList index out of range");
        return buffer[i];
    }
    T Get(int i) const {
        if (!buffer) return T{};
        if (i < 0 || i >= m_Capacity) throw std::out_of_range("BetterList index out of range");
        return buffer[i];
    }
    // Bubble sort, stable; a pass starts just before the first pair that was in order before any swap.
    void Sort(const CompareFunc& comparer) {
        int start = 0;
        const int max = size - 1;
        bool changed = true;
        while (changed) {
            changed = false;
            for (int i = start; i < max; ++i) {
                if (comparer(buffer[i], buffer[i + 1]) > 0) {
                    std::swap(buffer[i], buffer[i + 1]);
                    changed = true;
                } else if (!changed) {
                    start = i == 0 ? 0 : i - 1;
                }
            }
        }
    }

    // Enumeration re-reads `size` at every step.
    class Iterator {
    public:
        Iterator(const BetterList* list, int i) : m_List(list), m_I(i) {}
        const T& operator*() const { return m_List->buffer[m_I]; }
        Iterator& operator++() {
            ++m_I;
            return *this;
        }
        bool operator!=(const Iterator&) const { return m_List->buffer && m_I < m_List->size; }

    private:
        const BetterList* m_List;
        int m_I;
    };
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, 0); }

private:
    void AllocateMore() { Reallocate(buffer ? std::max(m_Capacity * 2, 32) : 32); }
    void Reallocate(int capacity) {
        auto fresh = std::make_unique<T[]>(static_cast<std::size_t>(capacity));
        for (int i = 0; i < size && i < capacity; ++i) fresh[i] = std::move(buffer[i]);
        buffer = std::move(fresh);
        m_Capacity = capacity;
    }
    int m_Capacity = 0;
};
