/*
 * Builds a zip archive under a temporary name and renames it over the target once it is complete,
 * so readers see the old file or the whole new one. Entries are queued in the given order with a
 * fixed time, and libzip writes the data when the archive is closed.
 */
#include "platform/content/bundle_writer.h"

#include <unistd.h>
#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <system_error>

#include "platform/content/content_paths.h"

namespace platform {

namespace {
// 2020-01-01 00:00:00 UTC: any fixed time keeps builds reproducible.
constexpr time_t kFixedTime = 1577836800;
}  // namespace

Status BundleWriter::Write(const std::filesystem::path& file, const std::vector<Entry>& entries) {
    auto fail = [&](std::string message) {
        return Status::Error("bundle " + file.string() + ": " + std::move(message));
    };
    // All names are checked before anything is created, so a refusal leaves the disk untouched.
    for (const auto& e : entries)
        if (!IsSafeRelativePath(e.name)) return fail("refused entry name \"" + e.name + "\"");
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    std::filesystem::path temp = file;
    // The process id keeps two builders apart. A leftover with the same name must go first,
    // because ZIP_EXCL makes an existing file an error.
    temp += ".tmp" + std::to_string(::getpid());
    std::filesystem::remove(temp, ec);
    int code = 0;
    zip_t* z = zip_open(temp.c_str(), ZIP_CREATE | ZIP_EXCL, &code);
    if (!z) {
        zip_error_t err;
        zip_error_init_with_code(&err, code);
        std::string text = zip_error_strerror(&err);
        zip_error_fini(&err);
        return fail(text);
    }
    for (const auto& e : entries) {
        zip_source_t* src = nullptr;
        if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&e.source)) {
            // libzip releases the buffer with free(), so it has to come from malloc. An empty
            // entry passes null with size 0 and nothing to free.
            void* copy = nullptr;
            if (!bytes->empty()) {
                copy = std::malloc(bytes->size());
                if (!copy) {
                    zip_discard(z);
                    return fail("out of memory");
                }
                std::memcpy(copy, bytes->data(), bytes->size());
            }
            src = zip_source_buffer(z, copy, bytes->size(), copy ? 1 : 0);
            if (!src) std::free(copy);
        } else {
            src = zip_source_file(z, std::get<std::filesystem::path>(e.source).c_str(), 0, -1);
        }
        // On success the archive owns the source; on failure it is still ours to free. The error
        // text is copied before zip_discard destroys it.
        zip_int64_t index = src ? zip_file_add(z, e.name.c_str(), src, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            std::string text = zip_strerror(z);
            if (src) zip_source_free(src);
            zip_discard(z);
            std::filesystem::remove(temp, ec);
            return fail("cannot add \"" + e.name + "\": " + text);
        }
        auto i = static_cast<zip_uint64_t>(index);
        zip_set_file_compression(z, i, e.compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
        zip_file_set_mtime(z, i, kFixedTime, 0);
    }
    // A failed close leaves the archive open, so it still has to be discarded.
    if (zip_close(z) != 0) {
        std::string text = zip_strerror(z);
        zip_discard(z);
        std::filesystem::remove(temp, ec);
        return fail(text);
    }
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return fail("cannot rename into place: " + ec.message());
    }
    return Status::Ok();
}

}  // namespace platform
