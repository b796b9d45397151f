#pragma once
// Chunk boundaries drawn from a seed, so one input explores many ways of splitting the stream.
#include <cstddef>
#include <cstdint>
#include <vector>

inline std::vector<std::size_t> ChunkSizes(std::uint32_t seed, std::size_t total) {
    std::vector<std::size_t> sizes;
    std::uint32_t x = seed * 2654435761u + 1;
    while (total > 0) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // Mostly small chunks (splits inside heads), sometimes large ones.
        std::size_t n = (x & 3) == 0 ? 1 + (x >> 8) % 9000 : 1 + (x >> 8) % 17;
        if (n > total) n = total;
        sizes.push_back(n);
        total -= n;
    }
    return sizes;
}
