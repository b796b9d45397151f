#pragma once
// Temporary folders and zip files for the content tests.
#include <zip.h>

#include <cstdlib>
#include <cstring>

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>
#include "support/temp_dir.h"

namespace content_test {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// Writes a zip whose entries are (name, bytes) exactly as given, even names a safe writer would refuse.
inline void MakeZip(const std::filesystem::path& file,
                    const std::vector<std::pair<std::string, std::string>>& entries) {
    std::filesystem::create_directories(file.parent_path());
    int err = 0;
    zip_t* z = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) throw std::runtime_error("zip_open failed");
    for (const auto& [name, data] : entries) {
        void* copy = nullptr;
        if (!data.empty()) {
            copy = std::malloc(data.size());
            std::memcpy(copy, data.data(), data.size());
        }
        zip_source_t* src = zip_source_buffer(z, copy, data.size(), copy ? 1 : 0);
        if (!src || zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_RAW | ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(src);
            zip_discard(z);
            throw std::runtime_error("zip_file_add failed for " + name);
        }
    }
    if (zip_close(z) != 0) throw std::runtime_error("zip_close failed");
}

}  // namespace content_test
