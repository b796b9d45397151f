/*
 * Exercises a byte stream with separate read and write positions over one buffer. Writes move
 * wpos, reads move rpos, and the bytes between the two are the unread content. The tests pin the
 * byte layout first, then round trips, and then what happens at the buffer's end, where some calls
 * throw and others log and skip. The last ones cover growth by append, shrinking by clear, and the
 * pool that hands cleared streams out again.
 */
#include "net/memory_stream.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "support/log_capture.h"

using testsupport::LogCapture;

namespace {

// Takes only the bytes up to wpos, because the buffer itself is larger than what has been written.
std::vector<std::uint8_t> Written(const MemoryStream& s) {
    return std::vector<std::uint8_t>(s.data().begin(), s.data().begin() + s.wpos);
}

TEST(MemoryStream, WritesAreLittleEndianWithTheirWidths) {
    struct Case {
        const char* name;
        void (*write)(MemoryStream&);
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"uint32 1", [](MemoryStream& s) { s.writeUint32(1); }, {0x01, 0x00, 0x00, 0x00}},
        {"uint16 0x1234", [](MemoryStream& s) { s.writeUint16(0x1234); }, {0x34, 0x12}},
        {"int8 -1", [](MemoryStream& s) { s.writeInt8(-1); }, {0xFF}},
        {"uint8 0xAB", [](MemoryStream& s) { s.writeUint8(0xAB); }, {0xAB}},
        {"int16 -2", [](MemoryStream& s) { s.writeInt16(-2); }, {0xFE, 0xFF}},
        {"int32 -2", [](MemoryStream& s) { s.writeInt32(-2); }, {0xFE, 0xFF, 0xFF, 0xFF}},
        {"int64 -2",
         [](MemoryStream& s) { s.writeInt64(-2); },
         {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"uint64",
         [](MemoryStream& s) { s.writeUint64(0x0102030405060708ull); },
         {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}},
        {"float 1.0", [](MemoryStream& s) { s.writeFloat(1.0f); }, {0x00, 0x00, 0x80, 0x3F}},
        {"double -2.5",
         [](MemoryStream& s) { s.writeDouble(-2.5); },
         {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0xC0}},
        {"string abc", [](MemoryStream& s) { s.writeString("abc"); }, {0x61, 0x62, 0x63, 0x00}},
        {"string non-ASCII",
         [](MemoryStream& s) {
             // The literal is split because a hex escape takes in every hex digit after it, and
             // the b would otherwise join \xAD. The three UTF-8 bytes are one character and come
             // out as a single '?', 0x3F.
             s.writeString(
                 "a\xE4\xB8\xAD"
                 "b");
         },
         {0x61, 0x3F, 0x62, 0x00}},
        {"blob",
         [](MemoryStream& s) {
             // A blob is preceded by its length as four little-endian bytes, here 2, and has no
             // terminator.
             s.writeBlob(std::vector<std::uint8_t>{9, 8});
         },
         {0x02, 0x00, 0x00, 0x00, 0x09, 0x08}},
    };
    for (const auto& c : cases) {
        MemoryStream s;
        c.write(s);
        EXPECT_EQ(Written(s), c.bytes) << c.name;
        // Also checks the position, so a writer that stored the right bytes but advanced by the
        // wrong width fails.
        EXPECT_EQ(s.wpos, static_cast<std::int32_t>(c.bytes.size())) << c.name;
    }
}

TEST(MemoryStream, ReadsReturnWhatWasWrittenAndAdvanceByTheirWidth) {
    MemoryStream s;
    // The values use the high bits of each type, so a lost sign or a signed read of an unsigned
    // value changes the result.
    s.writeInt8(-5);
    s.writeUint8(250);
    s.writeInt16(-30000);
    s.writeUint16(60000);
    s.writeInt32(-2000000000);
    s.writeUint32(4000000000u);
    s.writeInt64(-9000000000000000000ll);
    s.writeUint64(18000000000000000000ull);
    s.writeFloat(3.25f);
    s.writeDouble(-1e300);
    s.writeBlob(std::vector<std::uint8_t>{1, 2, 3});
    const std::string text = "h\xC3\xA9llo";
    // Written as a blob because readUnicode expects a length prefix and UTF-8 bytes, while
    // writeString would replace the accented letter with '?'.
    s.writeBlob(std::vector<std::uint8_t>(text.begin(), text.end()));
    s.writeString("abc");
    EXPECT_EQ(s.readInt8(), -5);
    EXPECT_EQ(s.readUint8(), 250);
    EXPECT_EQ(s.readInt16(), -30000);
    EXPECT_EQ(s.readUint16(), 60000);
    EXPECT_EQ(s.readInt32(), -2000000000);
    EXPECT_EQ(s.readUint32(), 4000000000u);
    EXPECT_EQ(s.readInt64(), -9000000000000000000ll);
    EXPECT_EQ(s.readUint64(), 18000000000000000000ull);
    EXPECT_EQ(s.readFloat(), 3.25f);
    EXPECT_EQ(s.readDouble(), -1e300);
    EXPECT_EQ(s.readBlob(), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(s.readUnicode(), text);
    const std::int32_t before = s.rpos;
    EXPECT_EQ(s.readString(), "abc");
    EXPECT_EQ(s.rpos, before + 4);  // after the 0 byte
    // Everything written has been read, so the two positions have met.
    EXPECT_EQ(s.length(), 0);
}

TEST(MemoryStream, ReadStringOverAnotherArrayLeavesTheStreamAlone) {
    MemoryStream s;
    const std::vector<std::uint8_t> other = {'x', 'h', 'i', 0, 'z'};
    // Starts at index 1 and stops at the 0, leaving out both 'x' and 'z'. This overload works on
    // the array it is given and does not move rpos.
    EXPECT_EQ(s.readString(other, 1), "hi");
    EXPECT_EQ(s.rpos, 0);
    EXPECT_THROW(s.readString(other, 4), std::out_of_range);  // no terminating 0
}

TEST(MemoryStream, OutOfBufferAccessThrowsIndexErrors) {
    MemoryStream s(std::vector<std::uint8_t>(6, 0xFF));
    // Two bytes remain, too few for a 32-bit read. The failed read must leave rpos alone, so the
    // 16-bit read after it still succeeds.
    s.rpos = 4;
    EXPECT_THROW(s.readUint32(), std::out_of_range);
    EXPECT_EQ(s.rpos, 4);
    EXPECT_EQ(s.readUint16(), 0xFFFF);  // reads are bounded by the buffer, not by wpos
    // One byte is left for writing, so a two-byte write throws. The read position is at the
    // buffer's end by now, where readString finds no terminator.
    s.wpos = 5;
    EXPECT_THROW(s.writeUint16(1), std::out_of_range);
    EXPECT_THROW(s.readString(), std::out_of_range);
    MemoryStream blob;
    blob.writeUint32(100000);  // length beyond the buffer
    EXPECT_THROW(blob.readBlob(), std::out_of_range);
}

// Blob and string writes check for room first and skip the whole write when it is missing, with a
// log line. The fixed-width writers throw instead.
TEST(MemoryStream, CheckedWritesLogAndSkipWhenShort) {
    struct Case {
        const char* name;
        void (*write)(MemoryStream&);
        const char* error;
    };
    const Case cases[] = {
        {"blob", [](MemoryStream& s) { s.writeBlob(std::vector<std::uint8_t>(7)); },
         "memorystream::writeBlob: no free!"},
        {"string", [](MemoryStream& s) { s.writeString("abcdefg"); }, "memorystream::writeString: no free!"},
    };
    for (const auto& c : cases) {
        LogCapture log;
        MemoryStream s(std::vector<std::uint8_t>(10));
        s.wpos = 3;  // 7 bytes free: one short for both
        c.write(s);
        // An unmoved position shows that nothing was partly written, not even a length prefix.
        EXPECT_EQ(s.wpos, 3) << c.name;
        EXPECT_TRUE(log.HasPrefix(platform::LogType::Error, c.error)) << c.name;
    }
    MemoryStream exact(std::vector<std::uint8_t>(8));
    exact.writeString("abcdefg");  // 7 + 0 byte fit exactly
    EXPECT_EQ(exact.wpos, 8);
}

TEST(MemoryStream, AppendGrowsByTwiceTheSizeAndKeepsContent) {
    MemoryStream s;
    // Leaves 10 free bytes, so appending 100 must grow the buffer. It grows by twice the appended
    // size, 200, and not just by the 90 missing bytes.
    s.wpos = MemoryStream::BUFFER_MAX - 10;
    // Marks the first and last byte before the write position, to show that growing keeps the old
    // content.
    s.data()[0] = 0x5A;
    s.data()[s.wpos - 1] = 0xA5;
    std::vector<std::uint8_t> chunk(100);
    for (int i = 0; i < 100; ++i) chunk[i] = static_cast<std::uint8_t>(i);
    s.append(chunk, 0, 100);
    EXPECT_EQ(s.data().size(), static_cast<std::size_t>(MemoryStream::BUFFER_MAX + 200));
    EXPECT_EQ(s.data()[0], 0x5A);
    EXPECT_EQ(s.data()[MemoryStream::BUFFER_MAX - 11], 0xA5);
    // The last appended byte sits at old wpos + 99 and crosses the former end of the buffer.
    EXPECT_EQ(s.data()[MemoryStream::BUFFER_MAX - 10 + 99], 99);
    EXPECT_EQ(s.wpos, MemoryStream::BUFFER_MAX + 90);
    // 50 + 51 is 101, one past the end of the 100-byte source.
    EXPECT_THROW(s.append(chunk, 50, 51), std::out_of_range);
}

TEST(MemoryStream, ClearShrinksAGrownBuffer) {
    MemoryStream s;
    std::vector<std::uint8_t> big(20000, 7);
    s.append(big, 0, 20000);
    ASSERT_GE(s.data().size(), 20000u);
    // Clearing brings the buffer back to its standard size as well as resetting both positions, so
    // one large message does not keep its memory.
    s.clear();
    EXPECT_EQ(s.data().size(), static_cast<std::size_t>(MemoryStream::BUFFER_MAX));
    EXPECT_EQ(s.rpos, 0);
    EXPECT_EQ(s.wpos, 0);
}

TEST(MemoryStream, PositionsAndCopies) {
    MemoryStream s;
    s.writeUint8(1);
    s.writeUint8(2);
    s.writeUint8(3);
    EXPECT_EQ(s.space(), MemoryStream::BUFFER_MAX - 3);
    s.readSkip(1);
    EXPECT_EQ(s.length(), 2);
    // Returns only the unread bytes; the skipped 1 is gone. toString covers the same range in
    // decimal, with a space after each byte.
    EXPECT_EQ(s.getbuffer(), (std::vector<std::uint8_t>{2, 3}));
    EXPECT_EQ(s.toString(), "2 3 ");
    EXPECT_FALSE(s.readEOF());
    s.done();
    EXPECT_EQ(s.length(), 0);
    // readEOF is true with the read position at the end of the buffer, not merely at the end of
    // the written data.
    s.rpos = MemoryStream::BUFFER_MAX;
    EXPECT_TRUE(s.readEOF());

    MemoryStream a, b(std::vector<std::uint8_t>{9, 9});
    a.writeUint16(7);
    b.wpos = 1;
    // Swapping exchanges the positions along with the buffers: a now has the two-byte buffer with
    // wpos 1, and b can read the 7 written through a.
    a.swap(b);
    EXPECT_EQ(a.data().size(), 2u);
    EXPECT_EQ(a.wpos, 1);
    EXPECT_EQ(b.wpos, 2);
    EXPECT_EQ(b.readUint16(), 7);
    // The previous buffer is handed back to the caller rather than dropped.
    auto old = a.setBuffer(std::vector<std::uint8_t>(3));
    EXPECT_EQ(old, (std::vector<std::uint8_t>{9, 9}));
    EXPECT_EQ(a.data().size(), 3u);
}

TEST(MemoryStream, PoolReusesClearedStreams) {
    // Kept only to compare addresses after its owner has gone out of scope; it is not
    // dereferenced.
    MemoryStream* first;
    {
        auto s = MemoryStream::createObject();
        first = s.get();
        // Grows the stream and moves its positions so that the later checks can tell a cleared
        // stream from one returned as it was.
        std::vector<std::uint8_t> big(9000, 1);
        s->append(big, 0, 9000);
        s->readSkip(3);
    }  // handed back
    const std::size_t idle = MemoryStream::poolSize();
    ASSERT_GE(idle, 1u);
    auto again = MemoryStream::createObject();
    // The stream returned last is handed out first. This relies on nothing else using the pool in
    // between.
    EXPECT_EQ(again.get(), first);
    EXPECT_EQ(again->wpos, 0);
    EXPECT_EQ(again->rpos, 0);
    EXPECT_EQ(again->data().size(), static_cast<std::size_t>(MemoryStream::BUFFER_MAX));
    EXPECT_EQ(MemoryStream::poolSize(), idle - 1);
    // Explicit return does the same as leaving the scope, and the idle count is back where it was.
    MemoryStream::reclaimObject(std::move(again));
    EXPECT_EQ(MemoryStream::poolSize(), idle);
}

}  // namespace
