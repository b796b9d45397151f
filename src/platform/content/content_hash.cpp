/*
 * Turns bytes, text or a whole file into a SHA-256 digest in hex. In-memory data is hashed in one
 * call, while a file is fed to a hasher one buffer at a time.
 */
#include "platform/content/content_hash.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "platform/crypto/crypto.h"

namespace platform {

std::string Sha256Hex(std::span<const std::uint8_t> data) {
    return crypto::ToHex(crypto::Sha256(data));
}

std::string Sha256Hex(std::string_view text) {
    return Sha256Hex(crypto::AsBytes(text));
}

std::optional<std::string> Sha256FileHex(const std::filesystem::path& file, std::uint64_t* size) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(file.c_str(), "rb"), &std::fclose);
    if (!f) return std::nullopt;
    crypto::Hasher hasher(crypto::Hasher::Algorithm::Sha256);
    std::vector<std::uint8_t> buf(1 << 20);
    std::uint64_t total = 0;
    for (;;) {
        std::size_t n = std::fread(buf.data(), 1, buf.size(), f.get());
        if (n > 0) hasher.Update(crypto::ByteSpan(buf.data(), n));
        total += n;
        // A short read means either end of file or an error, and ferror tells them apart. A file
        // of exactly 1 MiB needs a second read, which returns 0.
        if (n < buf.size()) {
            if (std::ferror(f.get())) return std::nullopt;
            break;
        }
    }
    if (size) *size = total;
    return crypto::ToHex(hasher.Final());
}

}  // namespace platform
