/*
 * Opens zip archives through libzip, from a file or from bytes in memory, and hands out their
 * entries by name. Both ways of opening end in Finish, which lists the entry names and refuses the
 * whole archive if one is unreadable or not an ordinary relative path. Lookups and reads then go
 * to the libzip handle, which stays open as long as the bundle lives. Failures to open or read
 * come back as a Status that names the bundle.
 */
#include "platform/content/content_bundle.h"

#include <zip.h>

#include <algorithm>

#include "platform/content/content_paths.h"

namespace platform {

// The destructor body runs before the members are destroyed, so the zip handle is gone before the
// buffer it may be reading from. zip_discard closes without writing anything back.
struct ContentBundle::Archive {
    zip_t* zip = nullptr;
    std::vector<std::uint8_t> memory;  // keeps the bytes of OpenMemory alive
    ~Archive() {
        if (zip) zip_discard(zip);
    }
};

namespace {

std::string ZipErrorText(int code) {
    zip_error_t err;
    zip_error_init_with_code(&err, code);
    // The text belongs to err, so it is copied before zip_error_fini releases it.
    std::string text = zip_error_strerror(&err);
    zip_error_fini(&err);
    return text;
}

// Directory entries end in '/'; the rest of the name must be an ordinary relative path.
bool IsSafeEntryName(std::string_view name) {
    if (!name.empty() && name.back() == '/') name.remove_suffix(1);
    return IsSafeRelativePath(name);
}

}  // namespace

// Defined here because the unique_ptr needs the complete Archive to delete it, and the header only
// declares that type.
ContentBundle::~ContentBundle() = default;

Result<std::unique_ptr<ContentBundle>> ContentBundle::Open(const std::filesystem::path& file) {
    int code = 0;
    auto archive = std::make_unique<Archive>();
    // ZIP_CHECKCONS adds libzip's stricter consistency checks, so an archive that contradicts
    // itself fails here rather than at a later read.
    archive->zip = zip_open(file.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!archive->zip) {
        return Status::Error("bundle " + file.string() + ": " + ZipErrorText(code));
    }
    return Finish(std::move(archive), file.filename().string());
}

Result<std::unique_ptr<ContentBundle>> ContentBundle::OpenMemory(std::span<const std::uint8_t> bytes) {
    auto archive = std::make_unique<Archive>();
    archive->memory.assign(bytes.begin(), bytes.end());
    zip_error_t err;
    zip_error_init(&err);
    // The 0 tells libzip not to free the buffer, since Archive owns it. Passing the Archive on by
    // unique_ptr leaves the vector, and so this pointer, in place.
    zip_source_t* src = zip_source_buffer_create(archive->memory.data(), archive->memory.size(), 0, &err);
    if (!src) {
        Status failed = Status::Error(std::string("bundle in memory: ") + zip_error_strerror(&err));
        zip_error_fini(&err);
        return failed;
    }
    archive->zip = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!archive->zip) {
        Status failed = Status::Error(std::string("bundle in memory: ") + zip_error_strerror(&err));
        // libzip takes over the source only when the open succeeds; after a failure it still has
        // to be freed here.
        zip_source_free(src);
        zip_error_fini(&err);
        return failed;
    }
    zip_error_fini(&err);
    return Finish(std::move(archive), "memory");
}

// Takes ownership of the archive: an early error return destroys it, which closes the handle.
Result<std::unique_ptr<ContentBundle>> ContentBundle::Finish(std::unique_ptr<Archive> archive,
                                                             std::string name) {
    zip_int64_t count = zip_get_num_entries(archive->zip, 0);
    std::unique_ptr<ContentBundle> bundle(new ContentBundle());
    bundle->m_Name = std::move(name);
    bundle->m_Entries.reserve(count > 0 ? static_cast<std::size_t>(count) : 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        // Raw names are the bytes as stored, without conversion. The lookups below pass the same
        // flag, so a name from Entries() is found again.
        const char* entry = zip_get_name(archive->zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (!entry) {
            return Status::Error("bundle " + bundle->m_Name + ": unreadable entry name at index " +
                                 std::to_string(i));
        }
        if (!IsSafeEntryName(entry)) {
            return Status::Error("bundle " + bundle->m_Name + ": refused entry \"" + std::string(entry) +
                                 "\" (absolute path or \"..\")");
        }
        bundle->m_Entries.emplace_back(entry);
    }
    bundle->m_Archive = std::move(archive);
    return bundle;
}

bool ContentBundle::Contains(std::string_view entry) const {
    return zip_name_locate(m_Archive->zip, std::string(entry).c_str(), ZIP_FL_ENC_RAW) >= 0;
}

std::optional<std::uint64_t> ContentBundle::EntrySize(std::string_view entry) const {
    zip_stat_t st;
    zip_stat_init(&st);
    // zip_stat marks in `valid` which fields it filled in; a size without its bit counts as
    // unknown.
    if (zip_stat(m_Archive->zip, std::string(entry).c_str(), ZIP_FL_ENC_RAW, &st) != 0 ||
        !(st.valid & ZIP_STAT_SIZE))
        return std::nullopt;
    return st.size;
}

Result<std::vector<std::uint8_t>> ContentBundle::Read(std::string_view entry) const {
    std::string name(entry);
    zip_int64_t index = zip_name_locate(m_Archive->zip, name.c_str(), ZIP_FL_ENC_RAW);
    if (index < 0) {
        return Status::Error("bundle " + m_Name + ": no entry \"" + name + "\"");
    }
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(m_Archive->zip, static_cast<zip_uint64_t>(index), 0, &st) != 0 ||
        !(st.valid & ZIP_STAT_SIZE)) {
        return Status::Error("bundle " + m_Name + ": cannot read the size of \"" + name + "\"");
    }
    if (st.size > kMaxEntrySize) {
        return Status::Error("bundle " + m_Name + ": entry \"" + name + "\" is refused: it unpacks to " +
                             std::to_string(st.size) + " bytes, more than " + std::to_string(kMaxEntrySize));
    }
    if (st.size >= kRatioCheckedFrom) {
        const std::uint64_t packed = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
        // The division rounds down: 16,777,216 bytes packed into 166,112 give 100 and pass, into
        // 166,111 give 101 and are refused. A missing or zero packed size is refused first, which
        // also avoids dividing by zero.
        if (packed == 0 || st.size / packed > kMaxCompressionRatio) {
            return Status::Error("bundle " + m_Name + ": entry \"" + name + "\" is refused: " +
                                 std::to_string(packed) + " bytes unpack to " + std::to_string(st.size) +
                                 ", more than " + std::to_string(kMaxCompressionRatio) + " to one");
        }
    }
    zip_file_t* f = zip_fopen_index(m_Archive->zip, static_cast<zip_uint64_t>(index), 0);
    if (!f) {
        return Status::Error("bundle " + m_Name + ": cannot open \"" + name +
                             "\": " + zip_strerror(m_Archive->zip));
    }
    // The declared size is only a hint: read in chunks and insist on getting exactly that many bytes.
    std::vector<std::uint8_t> out;
    // Reserves at most 16 MiB up front; a larger entry grows the vector as its bytes arrive.
    out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(st.size, 1u << 24)));
    std::uint8_t chunk[1 << 15];
    bool ok = true;
    for (;;) {
        zip_int64_t n = zip_fread(f, chunk, sizeof chunk);
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0) break;
        // Checked before appending, so out never holds more than the declared size.
        if (out.size() + static_cast<std::size_t>(n) > st.size) {
            ok = false;
            break;
        }
        out.insert(out.end(), chunk, chunk + n);
    }
    // The error text has to be fetched before zip_fclose, which frees f.
    std::string ferr = ok ? std::string() : zip_file_strerror(f);
    zip_fclose(f);
    // The size comparison catches an entry that ends early without a read error.
    if (!ok || out.size() != st.size) {
        return Status::Error("bundle " + m_Name + ": entry \"" + name + "\" is damaged" +
                             (ferr.empty() ? std::string() : ": " + ferr));
    }
    return out;
}

// The bytes are passed on as they are, with no check or conversion of the encoding.
Result<std::string> ContentBundle::ReadText(std::string_view entry) const {
    auto bytes = Read(entry);
    if (!bytes) return bytes.status();
    return std::string(bytes->begin(), bytes->end());
}

}  // namespace platform
