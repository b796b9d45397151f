#pragma once
// A 4-ary min-heap of borrowed nodes that carry their own slot index (`HeapIndex`), so that membership and
// re-sorting after a key drop cost one array access.
//
// Node type T needs `int HeapIndex` and `std::uint64_t HeapKey() const`, a key that orders like the node's
// CompareTo. Each slot keeps the node's key beside it, so sifting compares slots without reaching into the
// nodes (which lie wherever the pool put them); only moved nodes are touched, for their HeapIndex. The slot
// index is 16-bit, so a heap holds at most kMaxSlots nodes. A heap built with only a capacity is fixed; with
// a larger maxCapacity it doubles its slots when full, up to that bound.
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
    T* First() const { return heap[0].node; }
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
            heap.resize(static_cast<std::size_t>(grown));
        }
        DecreaseKey(node, static_cast<std::uint16_t>(countOfNodes));
        ++countOfNodes;
    }

    T* Pop() { return ExtractMin(); }

    bool Contains(const T* node) const {
        return node && node->HeapIndex >= 0 && node->HeapIndex < countOfNodes &&
               heap[node->HeapIndex].node == node;
    }

    // Moves a node that is in the heap towards the root after its key dropped.
    void DecreaseKey(T* node) {
        if (Contains(node)) DecreaseKey(node, static_cast<std::uint16_t>(node->HeapIndex));
    }

    // Forgets every node (the slots keep their memory).
    void Clear() { countOfNodes = 0; }

private:
    struct Slot {
        std::uint64_t key = 0;
        T* node = nullptr;
    };

    void DecreaseKey(T* node, std::uint16_t index) {
        int i = index;
        const std::uint64_t key = node->HeapKey();
        if (i < countOfNodes && key > heap[i].key)
            throw std::invalid_argument("New node key greater than orginal key");
        while (i > 0) {
            const int parent = (i - 1) / D;
            if (key >= heap[parent].key) break;
            heap[i] = heap[parent];
            heap[i].node->HeapIndex = i;
            i = parent;
        }
        heap[i] = {key, node};
        node->HeapIndex = i;
    }

    T* ExtractMin() {
        T* min = heap[0].node;
        --countOfNodes;
        if (countOfNodes == 0) return min;
        const Slot moved = heap[countOfNodes];
        int i = 0;
        for (;;) {
            const int first = D * i + 1;
            if (first >= countOfNodes) break;
            const int last = std::min(first + D, countOfNodes);
            int best = -1;
            std::uint64_t bestKey = moved.key;
            for (int c = first; c < last; ++c)
                if (heap[c].key < bestKey) {
                    best = c;
                    bestKey = heap[c].key;
                }
            if (best < 0) break;
            heap[i] = heap[best];
            heap[i].node->HeapIndex = i;
            i = best;
        }
        heap[i] = moved;
        moved.node->HeapIndex = i;
        return min;
    }

    // The smallest n >= v with n mod 4 = 1.
    static int RoundUpToNextMultipleMod1(int v) {
        const int r = v % D;
        return r == 1 ? v : v + (D + 1 - r) % D;
    }

    std::vector<Slot> heap;
    int countOfNodes = 0;
    int m_MaxSlots;
};
