#pragma once
// SHA-256 as the catalogs write it: lowercase hexadecimal.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

std::string Sha256Hex(std::span<const std::uint8_t> data);
std::string Sha256Hex(std::string_view text);
// Hashes a file in chunks; nothing when it cannot be read. *size gets the number of bytes hashed.
std::optional<std::string> Sha256FileHex(const std::filesystem::path& file, std::uint64_t* size = nullptr);

}  // namespace platform
