#pragma once
// Writes bundles (zip archives) the way the content build wants them: entries in the order given, a fixed
// time stamp, so the same input always gives the same bytes and an unchanged bundle keeps its hash.
#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/status.h"

namespace platform {

class BundleWriter {
public:
    struct Entry {
        std::string name;  // a safe relative path
        // The bytes, or a file whose bytes are read while the archive is written.
        std::variant<std::vector<std::uint8_t>, std::filesystem::path> source;
        bool compress = true;
    };

    // Writes to a temporary file beside `file` and renames it into place; refuses unsafe entry names.
    static Status Write(const std::filesystem::path& file, const std::vector<Entry>& entries);
};

}  // namespace platform
