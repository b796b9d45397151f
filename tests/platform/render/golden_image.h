#pragma once
// Compares a rendered frame with a committed PNG under tests/platform/render/golden/. Differences within
// `channel` per colour channel are ignored; the frame fails when more than `share` of its pixels differ
// beyond that. On failure the actual frame and a difference image (differing pixels red over a dimmed copy)
// are written to <build>/golden-diff/. GS_UPDATE_GOLDEN=1 writes the golden instead (look at it before
// committing it).
#include <cstdint>
#include <string>
#include <vector>

namespace golden {

struct Tolerance {
    int channel = 6;
    double share = 0.002;
};

struct Result {
    bool ok = false;
    std::string message;
};

Result Compare(const std::string& name, const std::vector<std::uint8_t>& rgbaBottomUp, int width, int height,
               Tolerance tolerance = {});

}  // namespace golden
