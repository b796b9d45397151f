#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it when the object goes.
#include <filesystem>
#include <string>
#include <string_view>

namespace testsupport {

class TempDir {
public:
    // The folder is named <tag>_XXXXXX (made unique by mkdtemp, so parallel test processes never share one).
    explicit TempDir(std::string_view tag = "gs_test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_Path; }
    std::filesystem::path operator/(std::string_view rel) const { return m_Path / rel; }

private:
    std::filesystem::path m_Path;
};

// Writes bytes to path (creating its folders); throws std::runtime_error when it cannot.
void WriteFile(const std::filesystem::path& path, std::string_view bytes);
// The file's bytes; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

}  // namespace testsupport
