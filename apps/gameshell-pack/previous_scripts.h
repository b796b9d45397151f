#pragma once
// The encrypted scripts of the last release (its CDN output folder), so that a build can keep the bytes
// of every script whose plain text did not change: encryption draws a fresh IV each time, and without this
// an unchanged script bundle would get a new hash and every player would download it again.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

class PreviousScripts {
public:
    // Reads the newest catalog_*.json of `folder` and the script entries of its bundles. Throws PackError
    // when the folder holds no readable catalog.
    static PreviousScripts Load(const std::filesystem::path& folder);

    // The previous encrypted bytes of `entry` when they decrypt with `key` to exactly `plain`.
    std::optional<std::vector<std::uint8_t>> Reuse(const std::string& entry,
                                                   const std::vector<std::uint8_t>& plain,
                                                   const std::string& key) const;
    std::size_t Count() const { return m_Sealed.size(); }

private:
    std::map<std::string, std::vector<std::uint8_t>> m_Sealed;  // entry -> IV + ciphertext
};
