/*
 * Turns a bottom-up RGBA buffer into a PNG on disk. Write checks the size and the folder, opens a
 * temporary file beside the target, flips the rows and lets stb encode them through ToFile, then
 * renames the result into place. Nothing is kept between calls.
 */
#include "platform/render/png_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include <stb_image_write.h>

namespace platform {
namespace {
void ToFile(void* context, void* data, int size) {
    auto* f = static_cast<std::FILE*>(context);
    if (std::fwrite(data, 1, static_cast<std::size_t>(size), f) != static_cast<std::size_t>(size))
        std::clearerr(f), std::fputc(0, f);  // leaves the error flag for the caller's check
}
}  // namespace

Status PngWriter::Write(const std::string& path, const std::vector<std::uint8_t>& rgba, int width,
                        int height) {
    auto fail = [&](const std::string& why) {
        return Status::Error("cannot write \"" + path + "\": " + why);
    };
    // Widening width first keeps the product from overflowing int. A buffer larger than needed is
    // accepted and its tail ignored.
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<std::size_t>(width) * height * 4)
        return fail("no pixels");
    const std::filesystem::path p(path);
    std::error_code ec;
    // A bare file name has no parent path, so only a named folder is checked.
    if (p.has_parent_path() && !std::filesystem::is_directory(p.parent_path(), ec))
        return fail("the folder " + p.parent_path().string() + " does not exist");
    // Written beside the target first and renamed, so a failed write never leaves half a picture.
    const std::string temp = path + ".part";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return fail(std::strerror(errno));
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    // PNG rows run top-down.
    std::vector<std::uint8_t> rows(stride * height);
    // With height 3, output rows 0, 1, 2 come from input rows 2, 1, 0.
    for (int y = 0; y < height; ++y) std::memcpy(&rows[y * stride], &rgba[(height - 1 - y) * stride], stride);
    const int ok = stbi_write_png_to_func(ToFile, f, width, height, 4, rows.data(), static_cast<int>(stride));
    const bool flushed = std::fflush(f) == 0 && !std::ferror(f);
    std::fclose(f);
    if (!ok || !flushed) {
        std::filesystem::remove(temp, ec);
        return fail("write failed");
    }
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return fail(ec.message());
    }
    return Status::Ok();
}

}  // namespace platform
