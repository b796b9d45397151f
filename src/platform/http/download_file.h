#pragma once
// The file a download writes, and the validator kept beside it so a later request can resume it.
#include <cstdint>
#include <filesystem>
#include <string>

namespace platform {

class DownloadFile {
public:
    explicit DownloadFile(std::filesystem::path path) : m_Path(std::move(path)) {}
    ~DownloadFile();
    DownloadFile(const DownloadFile&) = delete;
    DownloadFile& operator=(const DownloadFile&) = delete;

    // "<file>.etag": the strong ETag of the response the file holds bytes of.
    static std::filesystem::path ValidatorPath(const std::filesystem::path& file);
    // Size of an existing regular file, 0 when there is none.
    static std::int64_t ExistingSize(const std::filesystem::path& file);
    static std::string ReadValidator(const std::filesystem::path& file);

    // Starts the file over, empty, and records the validator of the response about to fill it
    // (none: the file cannot be resumed later).
    bool OpenFresh(const std::string& etag);
    // Continues an existing file at `offset`, which must be its current size.
    bool OpenAppend(std::int64_t offset);
    bool Write(const char* data, std::size_t size);
    bool Close();

    bool IsOpen() const { return m_Fd >= 0; }
    std::int64_t Size() const { return m_Size; }
    const std::string& Error() const { return m_Error; }

private:
    bool Fail(const char* what, int err);

    std::filesystem::path m_Path;
    int m_Fd = -1;
    std::int64_t m_Size = 0;
    std::string m_Error;
};

}  // namespace platform
