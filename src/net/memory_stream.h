#pragma once
// Pooled little-endian read/write byte buffer. The unread bytes are [rpos, wpos). Reads are bounded
// by the end of the buffer, not by wpos; running past the end throws std::out_of_range.
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class MemoryStream {
public:
    static constexpr int BUFFER_MAX = 1460 * 4;

    // Returns a stream to the pool when the owning handle lets go of it.
    struct Reclaimer {
        void operator()(MemoryStream* stream) const;
    };
    using Ptr = std::unique_ptr<MemoryStream, Reclaimer>;

    // Pops an idle stream, or makes one with a BUFFER_MAX buffer when the pool is empty.
    static Ptr createObject();
    // Clears the stream and pushes it back (what letting go of the handle does as well).
    static void reclaimObject(Ptr item);
    // Idle streams in the pool (diagnostics and tests).
    static std::size_t poolSize();

    MemoryStream();
    explicit MemoryStream(std::vector<std::uint8_t> data);

    std::int32_t rpos = 0;
    std::int32_t wpos = 0;

    std::int8_t readInt8();
    std::uint8_t readUint8();
    std::int16_t readInt16();
    std::uint16_t readUint16();
    std::int32_t readInt32();
    std::uint32_t readUint32();
    std::int64_t readInt64();
    std::uint64_t readUint64();
    float readFloat();
    double readDouble();
    // 32-bit length, then that many bytes.
    std::vector<std::uint8_t> readBlob();
    // A blob holding UTF-8 text.
    std::string readUnicode();
    // ASCII up to a 0 byte; the 0 is consumed but not returned. Bytes above 0x7F read as '?'.
    std::string readString();
    // The same over another array from offset, leaving this stream untouched.
    std::string readString(std::span<const std::uint8_t> data, int offset) const;

    void writeInt8(std::int8_t v);
    void writeUint8(std::uint8_t v);
    void writeInt16(std::int16_t v);
    void writeUint16(std::uint16_t v);
    void writeInt32(std::int32_t v);
    void writeUint32(std::uint32_t v);
    void writeInt64(std::int64_t v);
    void writeUint64(std::uint64_t v);
    void writeFloat(float v);
    void writeDouble(double v);
    // 32-bit length then the bytes; logs "memorystream::writeBlob: no free!" and writes nothing when short.
    void writeBlob(std::span<const std::uint8_t> v);
    // ASCII (other characters as '?') then 0; logs "memorystream::writeString: no free!" when short.
    void writeString(std::string_view v);

    // Copies size bytes of datas from offset at wpos, growing by twice size when space() is short.
    void append(std::span<const std::uint8_t> datas, std::uint32_t offset, std::uint32_t size);
    void append(const std::uint8_t* datas, std::uint32_t offset, std::uint32_t size);

    void readSkip(std::uint32_t v) { rpos += static_cast<std::int32_t>(v); }
    void done() { rpos = wpos; }
    // Positions to 0; a buffer grown beyond BUFFER_MAX is replaced by a fresh BUFFER_MAX one.
    void clear();

    std::int32_t space() const { return static_cast<std::int32_t>(m_Datas.size()) - wpos; }
    std::int32_t length() const { return wpos - rpos; }
    bool readEOF() const { return BUFFER_MAX - rpos < 1; }

    // Copy of the unread bytes.
    std::vector<std::uint8_t> getbuffer() const;
    std::vector<std::uint8_t>& data() { return m_Datas; }
    const std::vector<std::uint8_t>& data() const { return m_Datas; }
    void setData(std::vector<std::uint8_t> datas) { m_Datas = std::move(datas); }
    std::vector<std::uint8_t> setBuffer(std::vector<std::uint8_t> datas);
    void swap(MemoryStream& other);
    // The unread bytes as decimal numbers, each followed by a space.
    std::string toString() const;

private:
    template <typename T>
    T readValue();
    template <typename T>
    void writeValue(T v);
    void checkRead(std::int64_t width) const;
    void checkWrite(std::int64_t width) const;

    std::vector<std::uint8_t> m_Datas;

    static std::mutex& poolLock();
    static std::vector<std::unique_ptr<MemoryStream>>& pool();
};
