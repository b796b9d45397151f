#pragma once
// A 4-ary min-heap of borrowed nodes that carry their own slot index (`HeapIndex`), so that membership and
// re-sorting after a key drop cost one array access.
//
// Node type T needs `int HeapIndex` and `int CompareTo(const T&) const` (< 0: smaller). The slot index is
// 16-bit, so a heap holds at most kMaxSlots nodes. A heap built with only a capacity is fixed; with a
// larger maxCapacity it doubles its slots when full, up to that bound.
#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

template <class T>
class DaryHeap {
public:
    static constexpr int D = 4;
    static constexpr int kMaxSlots = 65536;

    explicit DaryHeap(int capacity, int maxCapacity = 0)
        : heap(static_cast<std::size_t>(
              std::min(RoundUpToNextMultipleMod1(std::max(capacity, 1)), kMaxSlots))),
          m_MaxSlots(std::clamp(std::max(maxCapacity, static_cast<int>(heap.size())), 1, kMaxSlots)) {}

    int Count() const { return countOfNodes; }
    // Meaningful only when Count() > 0.
    T* First() const { return heap[0]; }
    int slotCount() const { return static_cast<int>(heap.size()); }
    int maxSlots() const { return m_MaxSlots; }
    bool full() const { return countOfNodes >= m_MaxSlots; }

    // Throws std::invalid_argument ("node") for null and std::out_of_range ("heap") when the heap can hold
    // no more nodes.
    void Push(T* node) {
        if (!node) throw std::invalid_argument("node");
        if (countOfNodes == static_cast<int>(heap.size())) {
            if (static_cast<int>(heap.size()) >= m_MaxSlots) throw std::out_of_range("heap");
            const int grown =
                std::min(RoundUpToNextMultipleMod1(static_cast<int>(heap.size()) * 2), m_MaxSlots);
            heap.resize(static_cast<std::size_t>(grown), nullptr);
        }
        DecreaseKey(node, static_cast<std::uint16_t>(countOfNodes));
        ++countOfNodes;
    }

    T* Pop() { return ExtractMin(); }

    bool Contains(const T* node) const {
        return node && node->HeapIndex >= 0 && node->HeapIndex < countOfNodes &&
               heap[node->HeapIndex] == node;
    }

    // Moves a node that is in the heap towards the root after its key dropped.
    void DecreaseKey(T* node) {
        if (Contains(node)) DecreaseKey(node, static_cast<std::uint16_t>(node->HeapIndex));
    }

    // Forgets every node (the slots keep their memory).
    void Clear() { countOfNodes = 0; }

private:
    void DecreaseKey(T* node, std::uint16_t index) {
        int i = index;
        if (i < countOfNodes && node->CompareTo(*heap[i]) > 0)
            throw std::invalid_argument("New node key greater than orginal key");
        while (i > 0) {
            const int parent = (i - 1) / D;
            T* p = heap[parent];
            if (node->CompareTo(*p) >= 0) break;
            heap[i] = p;
            p->HeapIndex = i;
            i = parent;
        }
        heap[i] = node;
        node->HeapIndex = i;
    }

    T* ExtractMin() {
        T* min = heap[0];
        --countOfNodes;
        if (countOfNodes == 0) return min;
        T* moved = heap[countOfNodes];
        int i = 0;
        for (;;) {
            const int first = D * i + 1;
            if (first >= countOfNodes) break;
            const int last = std::min(first + D, countOfNodes);
            int best = -1;
            T* bestNode = moved;
            for (int c = first; c < last; ++c)
                if (heap[c]->CompareTo(*bestNode) < 0) {
                    best = c;
                    bestNode = heap[c];
                }
            if (best < 0) break;
            heap[i] = bestNode;
            bestNode->HeapIndex = i;
            i = best;
        }
        heap[i] = moved;
        moved->HeapIndex = i;
        return min;
    }

    // The smallest n >= v with n mod 4 = 1.
    static int RoundUpToNextMultipleMod1(int v) {
        const int r = v % D;
        return r == 1 ? v : v + (D + 1 - r) % D;
    }

    std::vector<T*> heap;
    int countOfNodes = 0;
    int m_MaxSlots;
};
