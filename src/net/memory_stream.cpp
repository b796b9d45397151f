/*
 * Values are copied in and out of one byte vector, with rpos and wpos as independent cursors.
 * Fixed-width reads and writes go through readValue and writeValue, which check the range, convert
 * to little-endian and then advance the cursor. Blobs and strings add a length prefix or a
 * terminating 0 on top of that. Running out of room has different outcomes: fixed-width writes
 * throw, blob and string writes log and drop the value, and append grows the buffer. Idle streams
 * sit in a mutex-guarded pool, but a stream itself has no lock, so threads sharing one must
 * synchronise themselves.
 */
#include "net/memory_stream.h"

#include <bit>
#include <cstring>
#include <stdexcept>

#include "platform/core/log.h"

// FromLittle handles just these two byte orders, so a mixed-endian target must fail to compile.
static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big);

namespace {

// Reversing bytes is its own inverse, so the same function serves both reading and writing. On a
// little-endian host, or for one-byte types, it returns v unchanged.
template <typename T>
T FromLittle(T v) {
    if constexpr (std::endian::native == std::endian::big && sizeof(T) > 1) {
        unsigned char b[sizeof(T)];
        std::memcpy(b, &v, sizeof(T));
        for (std::size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(b[i], b[sizeof(T) - 1 - i]);
        std::memcpy(&v, b, sizeof(T));
    }
    return v;
}

// Number of '?' or ASCII bytes the text becomes: one byte per code point.
std::size_t AsciiLength(std::string_view v) {
    std::size_t n = 0;
    // UTF-8 continuation bytes look like 10xxxxxx and are not counted, so "é" (C3 A9) adds 1.
    for (unsigned char c : v)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace

std::mutex& MemoryStream::poolLock() {
    static std::mutex lock;
    return lock;
}

std::vector<std::unique_ptr<MemoryStream>>& MemoryStream::pool() {
    static std::vector<std::unique_ptr<MemoryStream>> objects;
    return objects;
}

// Clearing happens before the lock is taken, so a buffer replacement does not hold up other
// threads. The local unique_ptr still owns the stream if push_back throws.
void MemoryStream::Reclaimer::operator()(MemoryStream* stream) const {
    std::unique_ptr<MemoryStream> owned(stream);
    owned->clear();
    std::lock_guard lock(poolLock());
    pool().push_back(std::move(owned));
}

MemoryStream::Ptr MemoryStream::createObject() {
    {
        std::lock_guard lock(poolLock());
        auto& objects = pool();
        if (!objects.empty()) {
            // release() leaves a null entry in the vector, which pop_back then removes; the handle
            // now owns the stream and will return it through Reclaimer.
            Ptr item(objects.back().release());
            objects.pop_back();
            return item;
        }
    }
    return Ptr(new MemoryStream());
}

void MemoryStream::reclaimObject(Ptr item) {
    // Resetting the handle runs Reclaimer; an empty handle does nothing.
    item.reset();
}

std::size_t MemoryStream::poolSize() {
    std::lock_guard lock(poolLock());
    return pool().size();
}

MemoryStream::MemoryStream() : m_Datas(BUFFER_MAX) {}
// wpos stays 0, so length() reports 0 although reads can already reach all of data. Set wpos to
// make getbuffer() see the bytes.
MemoryStream::MemoryStream(std::vector<std::uint8_t> data) : m_Datas(std::move(data)) {}

void MemoryStream::checkRead(std::int64_t width) const {
    // The sum is done in 64 bits, so a large blob length cannot wrap it. With a 5840-byte buffer
    // and rpos 5838, a 4-byte read gives 5842 and throws.
    if (rpos < 0 || rpos + width > static_cast<std::int64_t>(m_Datas.size()))
        throw std::out_of_range("MemoryStream: read of " + std::to_string(width) + " bytes at " +
                                std::to_string(rpos) + " past the buffer end " +
                                std::to_string(m_Datas.size()));
}

void MemoryStream::checkWrite(std::int64_t width) const {
    if (wpos < 0 || wpos + width > static_cast<std::int64_t>(m_Datas.size()))
        throw std::out_of_range("MemoryStream: write of " + std::to_string(width) + " bytes at " +
                                std::to_string(wpos) + " past the buffer end " +
                                std::to_string(m_Datas.size()));
}

template <typename T>
T MemoryStream::readValue() {
    // Checking before anything moves means a failed read leaves rpos where it was.
    checkRead(sizeof(T));
    T v;
    std::memcpy(&v, m_Datas.data() + rpos, sizeof(T));
    rpos += sizeof(T);
    return FromLittle(v);
}

template <typename T>
void MemoryStream::writeValue(T v) {
    checkWrite(sizeof(T));
    v = FromLittle(v);
    std::memcpy(m_Datas.data() + wpos, &v, sizeof(T));
    wpos += sizeof(T);
}

std::int8_t MemoryStream::readInt8() {
    return readValue<std::int8_t>();
}
std::uint8_t MemoryStream::readUint8() {
    return readValue<std::uint8_t>();
}
std::int16_t MemoryStream::readInt16() {
    return readValue<std::int16_t>();
}
std::uint16_t MemoryStream::readUint16() {
    return readValue<std::uint16_t>();
}
std::int32_t MemoryStream::readInt32() {
    return readValue<std::int32_t>();
}
std::uint32_t MemoryStream::readUint32() {
    return readValue<std::uint32_t>();
}
std::int64_t MemoryStream::readInt64() {
    return readValue<std::int64_t>();
}
std::uint64_t MemoryStream::readUint64() {
    return readValue<std::uint64_t>();
}
float MemoryStream::readFloat() {
    // Going through the integer of the same width applies the byte order conversion to the raw
    // bits.
    return std::bit_cast<float>(readValue<std::uint32_t>());
}
double MemoryStream::readDouble() {
    return std::bit_cast<double>(readValue<std::uint64_t>());
}

std::vector<std::uint8_t> MemoryStream::readBlob() {
    // Remembered so that a length running past the buffer puts rpos back before the prefix, and
    // the caller sees the blob as unread.
    const std::int32_t start = rpos;
    const std::uint32_t size = readUint32();
    try {
        checkRead(size);
    } catch (...) {
        rpos = start;
        throw;
    }
    std::vector<std::uint8_t> out(m_Datas.begin() + rpos, m_Datas.begin() + rpos + size);
    rpos += static_cast<std::int32_t>(size);
    return out;
}

std::string MemoryStream::readUnicode() {
    const auto blob = readBlob();
    return std::string(blob.begin(), blob.end());
}

std::string MemoryStream::readString() {
    // Rejects a negative or out-of-range rpos before it is used as an offset.
    checkRead(0);
    std::string out = readString(m_Datas, rpos);
    // Replacing bytes with '?' is one for one, so out.size() equals the bytes consumed; the extra
    // 1 skips the 0.
    rpos += static_cast<std::int32_t>(out.size()) + 1;
    return out;
}

std::string MemoryStream::readString(std::span<const std::uint8_t> data, int offset) const {
    if (offset < 0 || static_cast<std::size_t>(offset) > data.size())
        throw std::out_of_range("MemoryStream::readString: offset outside the array");
    const auto* begin = data.data() + offset;
    // The search covers the whole rest of the array, so for a stream the terminator may lie beyond
    // wpos.
    const auto* end = static_cast<const std::uint8_t*>(std::memchr(begin, 0, data.size() - offset));
    if (end == nullptr) throw std::out_of_range("MemoryStream::readString: no terminating 0 byte");
    std::string out(reinterpret_cast<const char*>(begin), static_cast<std::size_t>(end - begin));
    for (char& c : out)
        if (static_cast<unsigned char>(c) > 0x7F) c = '?';
    return out;
}

void MemoryStream::writeInt8(std::int8_t v) {
    writeValue(v);
}
void MemoryStream::writeUint8(std::uint8_t v) {
    writeValue(v);
}
void MemoryStream::writeInt16(std::int16_t v) {
    writeValue(v);
}
void MemoryStream::writeUint16(std::uint16_t v) {
    writeValue(v);
}
void MemoryStream::writeInt32(std::int32_t v) {
    writeValue(v);
}
void MemoryStream::writeUint32(std::uint32_t v) {
    writeValue(v);
}
void MemoryStream::writeInt64(std::int64_t v) {
    writeValue(v);
}
void MemoryStream::writeUint64(std::uint64_t v) {
    writeValue(v);
}
void MemoryStream::writeFloat(float v) {
    writeValue(std::bit_cast<std::uint32_t>(v));
}
void MemoryStream::writeDouble(double v) {
    writeValue(std::bit_cast<std::uint64_t>(v));
}

void MemoryStream::writeBlob(std::span<const std::uint8_t> v) {
    // Prefix and payload are checked together so that a prefix is never left without its bytes.
    // With 10 bytes free, a 6-byte blob fits and a 7-byte one is dropped with wpos unchanged.
    if (static_cast<std::int64_t>(v.size()) + 4 > space()) {
        platform::Log::Error("memorystream::writeBlob: no free!");
        return;
    }
    writeUint32(static_cast<std::uint32_t>(v.size()));
    if (!v.empty()) std::memcpy(m_Datas.data() + wpos, v.data(), v.size());
    wpos += static_cast<std::int32_t>(v.size());
}

void MemoryStream::writeString(std::string_view v) {
    // Sized by code points, not input bytes, to match what the loop below emits: "aé" is 3 bytes
    // in but writes 'a', '?' and 0, moving wpos by 3.
    const std::size_t n = AsciiLength(v);
    if (static_cast<std::int64_t>(n) + 1 > space()) {
        platform::Log::Error("memorystream::writeString: no free!");
        return;
    }
    auto* out = m_Datas.data() + wpos;
    for (unsigned char c : v) {
        if (c < 0x80)
            *out++ = c;
        else if ((c & 0xC0) != 0x80)
            *out++ = '?';  // lead byte of a non-ASCII character; its continuation bytes are skipped
    }
    *out = 0;
    wpos += static_cast<std::int32_t>(n) + 1;
}

void MemoryStream::append(std::span<const std::uint8_t> datas, std::uint32_t offset, std::uint32_t size) {
    // Widened to 64 bits so that offset + size cannot wrap round and pass the check.
    if (static_cast<std::uint64_t>(offset) + size > datas.size())
        throw std::out_of_range("MemoryStream::append: range outside the source array");
    append(datas.data(), offset, size);
}

void MemoryStream::append(const std::uint8_t* datas, std::uint32_t offset, std::uint32_t size) {
    if (size == 0) return;
    if (wpos < 0) throw std::out_of_range("MemoryStream::append: negative write position");
    if (space() < static_cast<std::int64_t>(size)) {
        // Growing by twice the size leaves slack for later appends. With 5840 bytes, wpos 5800 and
        // size 100, the buffer becomes 6040 and 140 bytes stay free afterwards. Just the bytes
        // before wpos are carried over.
        std::vector<std::uint8_t> grown(m_Datas.size() + 2 * static_cast<std::size_t>(size));
        std::memcpy(grown.data(), m_Datas.data(), static_cast<std::size_t>(wpos));
        m_Datas = std::move(grown);
    }
    std::memcpy(m_Datas.data() + wpos, datas + offset, size);
    wpos += static_cast<std::int32_t>(size);
}

// The old bytes are not zeroed; resetting the positions is what marks the stream empty.
void MemoryStream::clear() {
    rpos = 0;
    wpos = 0;
    if (m_Datas.size() > static_cast<std::size_t>(BUFFER_MAX))
        m_Datas = std::vector<std::uint8_t>(BUFFER_MAX);
}

std::vector<std::uint8_t> MemoryStream::getbuffer() const {
    if (length() <= 0) return {};
    // The positions are public and can be moved past the buffer, so the end is capped: rpos 10 and
    // wpos 30 over 20 bytes yield bytes 10 to 19.
    const auto from = static_cast<std::size_t>(std::max(rpos, 0));
    const auto to = std::min(static_cast<std::size_t>(wpos), m_Datas.size());
    if (from >= to) return {};
    return std::vector<std::uint8_t>(m_Datas.begin() + from, m_Datas.begin() + to);
}

// Returns the previous buffer without copying it. rpos and wpos are left alone, so the caller must
// set them to suit the new contents.
std::vector<std::uint8_t> MemoryStream::setBuffer(std::vector<std::uint8_t> datas) {
    std::swap(m_Datas, datas);
    return datas;
}

void MemoryStream::swap(MemoryStream& other) {
    std::swap(rpos, other.rpos);
    std::swap(wpos, other.wpos);
    std::swap(m_Datas, other.m_Datas);
}

std::string MemoryStream::toString() const {
    std::string out;
    // Works on a copy, so rpos does not move; bytes 1 and 255 give "1 255 ".
    for (std::uint8_t b : getbuffer()) {
        out += std::to_string(b);
        out += ' ';
    }
    return out;
}
