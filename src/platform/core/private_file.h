#pragma once
// Files that belong to the player (saves, preferences, logs): readable by the owner alone, and replaced
// whole or not at all.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

struct FileWriteResult {
    bool ok = true;
    std::string error;  // why it failed; empty on success
    explicit operator bool() const { return ok; }
};

// Mode of every private file, whatever the process umask.
inline constexpr unsigned kPrivateFileMode = 0600;

// Writes data to a temporary file in the same folder, syncs it and renames it over file. On any failure
// (disk full, file-size limit, I/O error) the temporary file is removed and the previous file is intact.
FileWriteResult WritePrivateFileAtomically(const std::filesystem::path& file, std::string_view data);

// Makes writes past the file-size limit fail with EFBIG instead of killing the process.
void IgnoreFileSizeSignal();

// Opens a file for writing with the private mode, creating it when missing, appending to it or
// truncating it; a C stream, null (and errno) on failure.
std::FILE* OpenPrivateFile(const std::filesystem::path& file, bool append);

}  // namespace platform
