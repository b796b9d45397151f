#pragma once
// PNG files of RGBA pixels held bottom row first (as GL reads them back).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/status.h"

namespace platform {

class PngWriter {
public:
    // An error (path and reason) when the file cannot be written.
    static Status Write(const std::string& path, const std::vector<std::uint8_t>& rgbaBottomUp, int width,
                        int height);
};

}  // namespace platform
