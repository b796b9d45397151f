#pragma once
// The standard initial P-array and S-boxes of the Blowfish cipher.
#include <cstdint>

namespace blowfish_tables {
extern const std::uint32_t kInitP[18];
extern const std::uint32_t kInitS[4][256];
}  // namespace blowfish_tables
