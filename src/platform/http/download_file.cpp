/*
 * Writes a download to disk through a file descriptor and keeps the response's ETag in a small
 * file next to it. OpenFresh or OpenAppend must succeed before Write, and Close comes last because
 * it can still report an error. A failure closes the descriptor and leaves its text in m_Error.
 */
#include "platform/http/download_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

namespace platform {

DownloadFile::~DownloadFile() {
    if (m_Fd >= 0) ::close(m_Fd);
}

std::filesystem::path DownloadFile::ValidatorPath(const std::filesystem::path& file) {
    auto path = file;
    path += ".etag";
    return path;
}

std::int64_t DownloadFile::ExistingSize(const std::filesystem::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    return st.st_size;
}

std::string DownloadFile::ReadValidator(const std::filesystem::path& file) {
    std::ifstream in(ValidatorPath(file), std::ios::binary);
    std::string etag;
    std::getline(in, etag);
    // A last line without a line break still counts; a missing file gives an empty string.
    return in || in.eof() ? etag : std::string();
}

// Takes the error number as an argument, since close may change errno, and returns false so that
// callers can return its result directly.
bool DownloadFile::Fail(const char* what, int err) {
    m_Error = std::string(what) + " " + m_Path.string() + ": " + std::strerror(err);
    if (m_Fd >= 0) {
        ::close(m_Fd);
        m_Fd = -1;
    }
    return false;
}

bool DownloadFile::OpenFresh(const std::string& etag) {
    std::error_code ec;
    if (m_Path.has_parent_path()) std::filesystem::create_directories(m_Path.parent_path(), ec);
    // The old validator goes first: if the process dies after the truncation, the file must not be
    // taken for a prefix of the old version.
    std::filesystem::remove(ValidatorPath(m_Path), ec);
    m_Fd = ::open(m_Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (m_Fd < 0) return Fail("cannot create", errno);
    m_Size = 0;
    if (!etag.empty()) {
        std::ofstream out(ValidatorPath(m_Path), std::ios::binary | std::ios::trunc);
        out << etag << '\n';
        out.close();
        // Without a validator the download still works; it just cannot be resumed.
        if (!out) std::filesystem::remove(ValidatorPath(m_Path), ec);
    }
    return true;
}

bool DownloadFile::OpenAppend(std::int64_t offset) {
    m_Fd = ::open(m_Path.c_str(), O_WRONLY | O_CLOEXEC);
    if (m_Fd < 0) return Fail("cannot open", errno);
    const off_t end = ::lseek(m_Fd, 0, SEEK_END);
    if (end < 0) return Fail("cannot seek", errno);
    // The server continues from offset, so a file of another length would end up with a gap or
    // repeated bytes.
    if (end != offset) {
        m_Error = "partial file " + m_Path.string() + " changed size while resuming";
        ::close(m_Fd);
        m_Fd = -1;
        return false;
    }
    m_Size = offset;
    return true;
}

bool DownloadFile::Write(const char* data, std::size_t size) {
    while (size > 0) {
        // write may take only part of the data: 100 bytes with n = 60 leaves 40 for the next
        // round.
        const ssize_t n = ::write(m_Fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Fail("cannot write", errno);
        }
        data += n;
        size -= static_cast<std::size_t>(n);
        m_Size += n;
    }
    return true;
}

bool DownloadFile::Close() {
    // Already closed: the answer is whether an earlier step failed.
    if (m_Fd < 0) return m_Error.empty();
    const int fd = m_Fd;
    // Cleared first so that neither Fail nor the destructor closes the descriptor again.
    m_Fd = -1;
    // Delayed allocation can report a full disk only here.
    if (::close(fd) != 0) return Fail("cannot write", errno);
    return true;
}

}  // namespace platform
