#pragma once
// A bundle is a zip archive read through libzip. Opening refuses archives with an entry whose name
// is absolute or climbs out with "..", so nothing inside can be taken for a path elsewhere.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/status.h"

namespace platform {

class ContentBundle {
public:
    // Entries are read whole into memory, so a small archive declaring a huge entry (a zip bomb) is
    // refused before it costs any: above this size, or, from kRatioCheckedFrom bytes on, packed more than
    // kMaxCompressionRatio to one. Below that size any ratio goes (a sound of silence packs a thousand to
    // one), so an entry costs at most kRatioCheckedFrom bytes whatever its archive's size.
    static constexpr std::uint64_t kMaxEntrySize = 256ull << 20;
    static constexpr std::uint64_t kRatioCheckedFrom = 16ull << 20;
    static constexpr std::uint64_t kMaxCompressionRatio = 100;

    static Result<std::unique_ptr<ContentBundle>> Open(const std::filesystem::path& file);
    // Reads from a copy of the bytes (for bundles already in memory, and the fuzz target).
    static Result<std::unique_ptr<ContentBundle>> OpenMemory(std::span<const std::uint8_t> bytes);

    ~ContentBundle();
    ContentBundle(const ContentBundle&) = delete;
    ContentBundle& operator=(const ContentBundle&) = delete;

    const std::string& Name() const { return m_Name; }
    const std::vector<std::string>& Entries() const { return m_Entries; }
    bool Contains(std::string_view entry) const;
    // Uncompressed size as the archive declares it.
    std::optional<std::uint64_t> EntrySize(std::string_view entry) const;
    // The whole entry; an error when it is missing, too large or damaged.
    Result<std::vector<std::uint8_t>> Read(std::string_view entry) const;
    Result<std::string> ReadText(std::string_view entry) const;

private:
    struct Archive;
    ContentBundle() = default;
    static Result<std::unique_ptr<ContentBundle>> Finish(std::unique_ptr<Archive> archive, std::string name);
    std::unique_ptr<Archive> m_Archive;
    std::string m_Name;
    std::vector<std::string> m_Entries;
};

}  // namespace platform
