/*
 * Feeds wire bytes to the reader in chunks of varying size and checks which frames come out. The
 * reader steps through id, length and body, keeping its state between process calls, so chunk
 * borders must not affect the result. It delivers each finished body through a callback and then
 * clears its stream. A frame above the size limit is reported once through the error callback and
 * ends delivery for good.
 */
#include "net/message_reader.h"

#include <gtest/gtest.h>

#include "frame_util.h"
#include "support/log_capture.h"

using testsupport::LogCapture;

namespace {

// The cuts are ascending offsets from the start of wire, not chunk sizes: {7, 11} feeds bytes 0 to
// 6, 7 to 10, and then the rest. No cuts means a single chunk.
std::vector<Frame> Parse(const Bytes& wire, const std::vector<std::size_t>& cuts,
                         std::uint32_t limit = MessageReader::DEFAULT_MAX_FRAME_SIZE,
                         std::vector<std::string>* errors = nullptr) {
    Collector c;
    MessageReader reader(c.deliver(), limit, c.onError());
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
        // process takes an offset and a length, hence cut - from. Equal cuts produce an empty
        // chunk.
        reader.process(wire.data(), static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(cut - from));
        from = cut;
    }
    reader.process(wire.data(), static_cast<std::uint32_t>(from),
                   static_cast<std::uint32_t>(wire.size() - from));
    if (errors) *errors = c.errors;
    return c.frames;
}

TEST(MessageReader, FramingTable) {
    struct Case {
        const char* name;
        Bytes wire;
        std::vector<Frame> frames;
    };
    const Bytes big = Pattern(70000, 3);
    const Case cases[] = {
        {"one frame", EncodeFrame(104, Pattern(10, 1)), {{104, Pattern(10, 1)}}},
        {"two frames in one chunk",
         Concat({EncodeFrame(102, {}), EncodeFrame(104, Pattern(5, 9))}),
         {{102, {}}, {104, Pattern(5, 9)}}},
        {"0xFFFF then a 32-bit length of 70000", EncodeFrame(104, big, true), {{104, big}}},
        {"length 0 between frames",
         Concat({EncodeFrame(104, Pattern(3, 1)), EncodeFrame(102, {}), EncodeFrame(104, Pattern(4, 2))}),
         {{104, Pattern(3, 1)}, {102, {}}, {104, Pattern(4, 2)}}},
        {"length 0 in the 32-bit form",
         Concat({EncodeFrame(100, {}, true), EncodeFrame(103, Pattern(2, 5))}),
         {{100, {}}, {103, Pattern(2, 5)}}},
        {"largest 16-bit length", EncodeFrame(104, Pattern(0xFFFE, 4)), {{104, Pattern(0xFFFE, 4)}}},
    };
    for (const auto& c : cases) EXPECT_EQ(Parse(c.wire, {}), c.frames) << c.name;
}

TEST(MessageReader, FrameSplitAtEveryBytePositionIsDeliveredOnce) {
    // The frames take 13, 308 and 4 bytes, 325 in total, and cover the short form, the extended
    // form and an empty body.
    const Bytes wire = Concat(
        {EncodeFrame(0x1234, Pattern(9, 1)), EncodeFrame(104, Pattern(300, 2), true), EncodeFrame(102, {})});
    const std::vector<Frame> expected = {{0x1234, Pattern(9, 1)}, {104, Pattern(300, 2)}, {102, {}}};
    // Both ends are included, so an empty chunk before or after the data must change nothing.
    for (std::size_t cut = 0; cut <= wire.size(); ++cut)
        ASSERT_EQ(Parse(wire, {cut}), expected) << "cut at " << cut;
    // Two cuts inside the first frame (id, length and body boundaries all covered).
    for (std::size_t a = 0; a <= 13; ++a)
        for (std::size_t b = a; b <= 13; ++b) ASSERT_EQ(Parse(wire, {a, b}), expected) << a << "," << b;
    std::vector<std::size_t> everyByte;
    // One byte per call, the finest split possible; the last byte is fed by the tail call in
    // Parse.
    for (std::size_t i = 1; i < wire.size(); ++i) everyByte.push_back(i);
    EXPECT_EQ(Parse(wire, everyByte), expected);
}

TEST(MessageReader, ZeroLengthFrameAtTheEndOfAChunkIsDeliveredAtOnce) {
    Collector c;
    MessageReader reader(c.deliver());
    const Bytes wire = EncodeFrame(102, {});
    reader.process(wire.data(), 0, static_cast<std::uint32_t>(wire.size()));
    // An empty body has no further bytes to wait for. If delivery waited for the next call, the
    // message would be held up until more data came in.
    ASSERT_EQ(c.frames.size(), 1u);
    EXPECT_EQ(reader.state, MessageReader::READ_STATE_MSGID);
    // The next step is the two-byte id, so the reader is ready for a new frame.
    EXPECT_EQ(reader.expectSize, 2u);
}

TEST(MessageReader, FrameAboveTheLimitIsAProtocolError) {
    LogCapture log;
    const Bytes wire = Concat({EncodeFrame(104, Pattern(4, 1)), EncodeFrame(104, Pattern(101, 2)),
                               EncodeFrame(104, Pattern(4, 3))});
    std::vector<std::string> errors;
    // The first frame takes 8 bytes, so the cut at 7 falls in its body and the one at 11 between
    // the two length bytes of the second frame. Its 101 bytes are one over the limit.
    const auto frames = Parse(wire, {7, 11}, 100, &errors);
    // The third frame is within the limit but is not delivered, because nothing after the error is
    // parsed.
    EXPECT_EQ(frames, (std::vector<Frame>{{104, Pattern(4, 1)}}));
    EXPECT_EQ(errors, (std::vector<std::string>{"err_networkframetoolarge"}));
    EXPECT_TRUE(
        log.HasPrefix(platform::LogType::Warning, "MessageReader::process: frame 104 announces 101 bytes"));

    // The extended form is checked before anything is buffered.
    const Bytes huge = {0x68, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3};
    Collector c;
    MessageReader reader(c.deliver(), MessageReader::DEFAULT_MAX_FRAME_SIZE, c.onError());
    reader.process(huge.data(), 0, static_cast<std::uint32_t>(huge.size()));
    EXPECT_TRUE(reader.failed());
    EXPECT_EQ(c.errors.size(), 1u);
    // The buffer has not grown, so the announced length was refused before room was made for it.
    EXPECT_LE(reader.stream.data().size(), static_cast<std::size_t>(MemoryStream::BUFFER_MAX));
    reader.process(huge.data(), 0, static_cast<std::uint32_t>(huge.size()));
    EXPECT_EQ(c.errors.size(), 1u);  // reported once
    EXPECT_TRUE(c.frames.empty());
}

TEST(MessageReader, DeliveredBodyStartsAtZeroAndStepStreamIsClearedAfter) {
    // The callback needs the reader's address, which is known only after construction. It is set
    // before process, the first call that can run the callback.
    MessageReader* self = nullptr;
    int calls = 0;
    MessageReader reader([&](std::uint16_t, MemoryStream& body) {
        ++calls;
        EXPECT_EQ(body.rpos, 0);
        EXPECT_EQ(body.wpos, 20000);
        // The body is the reader's own stream and not a copy, so a receiver that wants to keep the
        // data must copy it during the call.
        EXPECT_EQ(&body, &self->stream);
    });
    self = &reader;
    const Bytes wire = EncodeFrame(104, Pattern(20000, 1));
    reader.process(wire.data(), 0, static_cast<std::uint32_t>(wire.size()));
    EXPECT_EQ(calls, 1);
    // The clear happens after the callback returns and also gives back the memory grown for the
    // 20000-byte body.
    EXPECT_EQ(reader.stream.wpos, 0);
    EXPECT_EQ(reader.stream.data().size(), static_cast<std::size_t>(MemoryStream::BUFFER_MAX));
}

}  // namespace
