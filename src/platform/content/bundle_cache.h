#pragma once
// Downloaded bundles and catalogs under the persistent data folder.
//
//   <root>/bundles/<name>/<sha256>          a bundle, verified before it was renamed here
//   <root>/bundles/<name>/<sha256>.part     an unfinished download (and sidecars "<sha256>.part.*")
//   <root>/catalogs/<stem>.json             a catalog loaded from a URL, with "<stem>.hash" (its SHA-256)
//                                           and "<stem>.url" (where it came from)
//
// A file only ever appears under its final name after its size and SHA-256 matched the catalog, so an
// interrupted or corrupted download can never be taken for a good bundle.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/content/resource_location.h"
#include "platform/core/status.h"

namespace platform {

class BundleCache {
public:
    explicit BundleCache(std::filesystem::path root);

    const std::filesystem::path& Root() const { return m_Root; }
    std::filesystem::path BundlePath(const ResourceLocation& bundle) const;
    std::filesystem::path PartialPath(const ResourceLocation& bundle) const;

    // Present under its final name with the catalog's size (the hash was checked when it was renamed).
    bool IsCached(const ResourceLocation& bundle) const;
    // Bytes of an unfinished download kept from an earlier attempt.
    std::uint64_t PartialSize(const ResourceLocation& bundle) const;

    // Checks the finished temporary file against the catalog's size and SHA-256 and renames it into
    // place. On a mismatch the file is deleted and the error names expected and actual values.
    Status Commit(const ResourceLocation& bundle, const std::filesystem::path& temp);
    // Hashes the cached file again; a file that no longer matches is deleted.
    Status Verify(const ResourceLocation& bundle);

    // Deletes every cached or partial bundle whose (name, hash) is not listed.
    std::size_t CleanUnreferenced(const std::vector<const ResourceLocation*>& keep);
    // Deletes the whole cache, catalogs included.
    Status Clear();

    // Fails with a clear message when the folder's file system has less than `bytes` available.
    Status EnsureSpace(std::uint64_t bytes) const;
    // Free bytes of the cache's file system; replaceable so tests can play a full disk.
    std::function<std::optional<std::uint64_t>(const std::filesystem::path&)> freeSpace;

    struct CachedCatalog {
        std::filesystem::path file;
        std::string url;
        std::string hash;
    };
    // Writes a catalog atomically (temporary file, then rename) under a name taken from its URL.
    Status StoreCatalog(std::string_view url, std::string_view json, std::string_view hash);
    std::vector<CachedCatalog> Catalogs() const;
    // Removes one stored catalog and its sidecars.
    void RemoveCatalog(const CachedCatalog& catalog);
    // The stem under which a catalog from this URL is stored.
    static std::string CatalogStem(std::string_view url);

private:
    std::filesystem::path m_Root;
};

// Writes a file so that a crash leaves either the old or the new content: temporary file, flush, rename.
Status WriteFileAtomic(const std::filesystem::path& file, std::string_view data);
std::optional<std::string> ReadFileText(const std::filesystem::path& file,
                                        std::uint64_t maxBytes = 256ull << 20);

}  // namespace platform
