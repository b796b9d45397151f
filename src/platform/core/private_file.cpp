#include "platform/core/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>

namespace platform {
namespace {

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::filesystem::path TemporaryBeside(const std::filesystem::path& file) {
    // Unique per call so two writers of one folder never share a temporary file.
    static std::atomic<unsigned> s_counter{0};
    std::filesystem::path temp = file;
    temp += ".tmp" + std::to_string(::getpid()) + "." + std::to_string(s_counter.fetch_add(1));
    return temp;
}

}  // namespace

void IgnoreFileSizeSignal() {
    // A write past RLIMIT_FSIZE raises SIGXFSZ, whose default action kills the process; ignored, the
    // write fails with EFBIG instead and is reported like any other failed write. Process-wide and once,
    // since changing a disposition around each write would race with other writing threads.
    static std::once_flag s_once;
    std::call_once(s_once, [] { std::signal(SIGXFSZ, SIG_IGN); });
}

FileWriteResult WritePrivateFileAtomically(const std::filesystem::path& file, std::string_view data) {
    const std::filesystem::path temp = TemporaryBeside(file);
    auto fail = [&](const char* step, int err, int fd) {
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        return FileWriteResult{false, std::string(step) + " " + temp.string() + ": " + std::strerror(err)};
    };
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kPrivateFileMode);
    if (fd < 0) return fail("cannot create", errno, -1);
    // The umask may have taken bits away, never added: fchmod only makes sure of the exact mode.
    ::fchmod(fd, kPrivateFileMode);
    IgnoreFileSizeSignal();
    if (!WriteAll(fd, data.data(), data.size())) return fail("cannot write", errno, fd);
    if (::fsync(fd) != 0) return fail("cannot sync", errno, fd);
    if (::close(fd) != 0) return fail("cannot close", errno, -1);
    if (::rename(temp.c_str(), file.c_str()) != 0) return fail("cannot rename", errno, -1);
    return {};
}

std::FILE* OpenPrivateFile(const std::filesystem::path& file, bool append) {
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
    const int fd = ::open(file.c_str(), flags, kPrivateFileMode);
    if (fd < 0) return nullptr;
    // An existing file keeps its mode on open: tighten it too.
    ::fchmod(fd, kPrivateFileMode);
    std::FILE* stream = ::fdopen(fd, append ? "ab" : "wb");
    if (!stream) {
        const int err = errno;
        ::close(fd);
        errno = err;
    }
    return stream;
}

}  // namespace platform
