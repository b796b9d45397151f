/*
 * Keeps bundles and catalogs on disk so that a file under its final name is complete. Bundles
 * arrive as a partial file, which Commit checks and renames into place; catalogs are written
 * through WriteFileAtomic, sidecars first. No index is kept in memory: the lookups ask the file
 * system each time, and the object's own state is the root folder and the replaceable freeSpace
 * function. Most file system calls take an error_code, so a missing file or folder reads as absent
 * instead of throwing.
 */
#include "platform/content/bundle_cache.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <system_error>

#include "platform/content/content_catalog.h"
#include "platform/content/content_hash.h"
#include "platform/content/content_paths.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// Divides by 1048576, so 1572864 bytes read "1.50 MB".
std::string FormatBytes(std::uint64_t bytes) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f MB", static_cast<double>(bytes) / 1048576.0);
    return buf;
}

// The name and the hash become parts of a path, so both are checked before the file system is
// touched with them.
bool ValidBundle(const ResourceLocation& bundle) {
    return IsValidBundleName(bundle.PrimaryKey) && IsSha256Hex(bundle.Hash);
}

}  // namespace

// The temporary file sits beside its target because a rename replaces a file atomically only
// within one file system. The process id in its name keeps two processes from writing to the same
// temporary file.
Status WriteFileAtomic(const fs::path& file, std::string_view data) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    fs::path temp = file;
    temp += ".tmp" + std::to_string(::getpid());
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) {
        return Status::Error("cannot write " + temp.string() + ": " + std::strerror(errno));
    }
    bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // errno is saved at the first failure, before the later calls can overwrite it.
    int err = ok ? 0 : errno;
    ok = std::fflush(f) == 0 && ok;
    if (!ok && !err) err = errno;
    // The data has to reach the disk before the rename, or a crash could leave the final name on
    // incomplete content. The calls stand left of "&& ok" so that they run even after a failure,
    // which also closes the file.
    ok = ::fsync(::fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        if (!err) err = errno;
        fs::remove(temp, ec);
        return Status::Error(
            "cannot write " + file.string() + ": " +
            (err == ENOSPC ? std::string("the disk is full") : std::string(std::strerror(err))));
    }
    fs::rename(temp, file, ec);
    if (ec) {
        fs::remove(temp, ec);
        return Status::Error("cannot rename into " + file.string() + ": " + ec.message());
    }
    return Status::Ok();
}

// A missing file, a read error and a file longer than maxBytes all give nullopt, while an empty
// file gives an empty string. A file of exactly maxBytes is accepted.
std::optional<std::string> ReadFileText(const fs::path& file, std::uint64_t maxBytes) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(file.c_str(), "rb"), &std::fclose);
    if (!f) return std::nullopt;
    std::string out;
    char buf[1 << 16];
    for (;;) {
        std::size_t n = std::fread(buf, 1, sizeof buf, f.get());
        out.append(buf, n);
        if (out.size() > maxBytes) return std::nullopt;
        // A short read means the end or an error, and ferror below tells them apart. A file of
        // exactly 65536 bytes takes a second read, which returns 0.
        if (n < sizeof buf) break;
    }
    if (std::ferror(f.get())) return std::nullopt;
    return out;
}

BundleCache::BundleCache(fs::path root) : m_Root(std::move(root)) {
    freeSpace = [](const fs::path& p) -> std::optional<std::uint64_t> {
        std::error_code ec;
        // The cache folder may not exist yet; its nearest existing parent is on the same file system.
        fs::path probe = p;
        while (!probe.empty() && !fs::exists(probe, ec)) probe = probe.parent_path();
        // A relative path with no existing parent runs down to an empty one, so the current folder
        // is measured instead.
        auto info = fs::space(probe.empty() ? fs::path(".") : probe, ec);
        if (ec) return std::nullopt;
        return static_cast<std::uint64_t>(info.available);
    };
}

fs::path BundleCache::BundlePath(const ResourceLocation& bundle) const {
    return m_Root / "bundles" / bundle.PrimaryKey / bundle.Hash;
}

fs::path BundleCache::PartialPath(const ResourceLocation& bundle) const {
    return m_Root / "bundles" / bundle.PrimaryKey / (bundle.Hash + ".part");
}

bool BundleCache::IsCached(const ResourceLocation& bundle) const {
    if (!ValidBundle(bundle)) return false;
    std::error_code ec;
    auto size = fs::file_size(BundlePath(bundle), ec);
    // Compares the size only, which keeps this cheap enough to ask often; Verify hashes the
    // content.
    return !ec && size == bundle.Size;
}

std::uint64_t BundleCache::PartialSize(const ResourceLocation& bundle) const {
    if (!ValidBundle(bundle)) return 0;
    std::error_code ec;
    auto size = fs::file_size(PartialPath(bundle), ec);
    return ec ? 0 : size;
}

// Consumes temp either way: it is renamed on success and removed on each failure. Size and hash
// come from one pass over the file, and the size is compared first because its message says more
// about a truncated download.
Status BundleCache::Commit(const ResourceLocation& bundle, const fs::path& temp) {
    std::error_code ec;
    auto fail = [&](std::string message) {
        fs::remove(temp, ec);
        return Status::Error("bundle " + bundle.PrimaryKey + ": " + std::move(message));
    };
    if (!ValidBundle(bundle)) return fail("invalid bundle name or hash");
    std::uint64_t size = 0;
    auto hash = Sha256FileHex(temp, &size);
    if (!hash) return fail("cannot read the downloaded file " + temp.string());
    if (size != bundle.Size)
        return fail("size mismatch: expected " + std::to_string(bundle.Size) + " bytes, got " +
                    std::to_string(size));
    if (*hash != bundle.Hash) return fail("SHA-256 mismatch: expected " + bundle.Hash + ", got " + *hash);
    fs::path target = BundlePath(bundle);
    fs::create_directories(target.parent_path(), ec);
    fs::rename(temp, target, ec);
    // The message is built from ec before fail runs, which matters because fail reuses ec for the
    // removal.
    if (ec) return fail("cannot move into the cache: " + ec.message());
    // Sidecars of the finished download are of no further use.
    fs::path part = PartialPath(bundle);
    for (auto& e : fs::directory_iterator(target.parent_path(), ec)) {
        std::string n = e.path().filename().string();
        // rfind with position 0 tests for a prefix. "<sha256>.part" and "<sha256>.part.*" match;
        // the bundle just placed, "<sha256>", is shorter than the prefix and stays.
        if (n.rfind(part.filename().string(), 0) == 0) fs::remove(e.path(), ec);
    }
    return Status::Ok();
}

Status BundleCache::Verify(const ResourceLocation& bundle) {
    if (!ValidBundle(bundle))
        return Status::Error("bundle " + bundle.PrimaryKey + ": invalid bundle name or hash");
    fs::path file = BundlePath(bundle);
    std::uint64_t size = 0;
    auto hash = Sha256FileHex(file, &size);
    if (hash && size == bundle.Size && *hash == bundle.Hash) return Status::Ok();
    std::error_code ec;
    // Removed only if it could be read and hashed; an unreadable or absent file is reported as not
    // cached.
    if (hash) fs::remove(file, ec);
    return Status::Error("bundle " + bundle.PrimaryKey +
                         (hash ? ": cached copy does not match its SHA-256; removed" : ": not in the cache"));
}

// Compares names on disk with the wanted pairs, so an empty list clears all bundles. The result
// counts removed entries, without the bundle folders that end up empty.
std::size_t BundleCache::CleanUnreferenced(const std::vector<const ResourceLocation*>& keep) {
    std::set<std::pair<std::string, std::string>> wanted;
    for (const auto* b : keep)
        if (b) wanted.emplace(b->PrimaryKey, b->Hash);
    std::size_t removed = 0;
    std::error_code ec;
    fs::path dir = m_Root / "bundles";
    // Paths are gathered first and deleted afterwards, because it is unspecified whether a
    // directory iterator notices changes made during the walk.
    std::vector<fs::path> doomed;
    std::vector<fs::path> folders;
    for (auto& folder : fs::directory_iterator(dir, ec)) {
        if (!folder.is_directory(ec)) {
            doomed.push_back(folder.path());
            continue;
        }
        folders.push_back(folder.path());
        std::string name = folder.path().filename().string();
        for (auto& file : fs::directory_iterator(folder.path(), ec)) {
            // A SHA-256 in hex has 64 digits, so the cut maps a bundle, its ".part" and the
            // sidecars to the same hash: a wanted bundle keeps its unfinished download too.
            std::string hash = file.path().filename().string().substr(0, 64);
            if (!wanted.count({name, hash})) doomed.push_back(file.path());
        }
    }
    for (const auto& p : doomed) {
        if (fs::remove(p, ec)) ++removed;
    }
    for (const auto& f : folders) {
        if (fs::is_empty(f, ec)) fs::remove(f, ec);
    }
    return removed;
}

// A root that does not exist counts as cleared, since remove_all reports no error for it.
Status BundleCache::Clear() {
    std::error_code ec;
    fs::remove_all(m_Root, ec);
    if (ec) return Status::Error("cannot clear the content cache " + m_Root.string() + ": " + ec.message());
    return Status::Ok();
}

Status BundleCache::EnsureSpace(std::uint64_t bytes) const {
    // Free space that cannot be determined counts as enough; the download then goes ahead and a
    // full disk shows up as a write error.
    if (bytes == 0 || !freeSpace) return Status::Ok();
    auto available = freeSpace(m_Root);
    if (!available || *available >= bytes) return Status::Ok();
    return Status::Error("not enough disk space for the download: " + FormatBytes(bytes) + " needed, " +
                         FormatBytes(*available) + " free");
}

std::string BundleCache::CatalogStem(std::string_view url) {
    std::string_view name = LastSegment(url);
    // The size has to exceed 5 so that a bare ".json" does not give an empty stem. Names that do
    // not fit become "catalog_" and the first 16 hex digits of the URL's SHA-256, the same on each
    // call.
    if (name.size() > 5 && name.substr(name.size() - 5) == ".json") {
        std::string_view stem = name.substr(0, name.size() - 5);
        if (IsValidBundleName(stem)) return std::string(stem);
    }
    return "catalog_" + Sha256Hex(url).substr(0, 16);
}

Status BundleCache::StoreCatalog(std::string_view url, std::string_view json, std::string_view hash) {
    fs::path dir = m_Root / "catalogs";
    std::string stem = CatalogStem(url);
    // The catalog goes last: a catalog file is only listed when its sidecars are already there.
    if (Status s = WriteFileAtomic(dir / (stem + ".url"), url); !s) return s;
    if (Status s = WriteFileAtomic(dir / (stem + ".hash"), hash); !s) return s;
    return WriteFileAtomic(dir / (stem + ".json"), json);
}

std::vector<BundleCache::CachedCatalog> BundleCache::Catalogs() const {
    std::vector<CachedCatalog> out;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(m_Root / "catalogs", ec)) {
        const fs::path& p = e.path();
        if (p.extension() != ".json" || !e.is_regular_file(ec)) continue;
        fs::path stem = p;
        stem.replace_extension();
        // The suffix is appended as text because replace_extension on a stem such as "a.b" would
        // drop the ".b".
        auto url = ReadFileText(fs::path(stem.string() + ".url"), 1 << 16);
        auto hash = ReadFileText(fs::path(stem.string() + ".hash"), 1 << 10);
        // A catalog without both sidecars is left out, as its origin or hash would be unknown.
        if (!url || !hash) continue;
        out.push_back({p, *url, *hash});
    }
    return out;
}

void BundleCache::RemoveCatalog(const CachedCatalog& catalog) {
    std::error_code ec;
    fs::path stem = catalog.file;
    stem.replace_extension();
    // The catalog goes first, the reverse of StoreCatalog: if the removal stops halfway, the
    // sidecars left over are not listed by Catalogs.
    fs::remove(catalog.file, ec);
    fs::remove(fs::path(stem.string() + ".hash"), ec);
    fs::remove(fs::path(stem.string() + ".url"), ec);
}

}  // namespace platform
