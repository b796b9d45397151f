#pragma once
// PNG files of RGBA pixels held bottom row first (as GL reads them back).
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class PngWriter {
public:
    // False and *error (path and reason) when the file cannot be written.
    static bool Write(const std::string& path, const std::vector<std::uint8_t>& rgbaBottomUp, int width,
                      int height, std::string* error);
};

}  // namespace platform
