/*
 * Checks that frames survive encryption into envelopes and back, and that bad input or a bad key
 * stops the filter. An envelope is a two-byte length L, a filler count P and whole cipher blocks.
 * Envelope makes one with a sending filter, and Receiving feeds bytes to a second filter with the
 * same key, which passes decrypted frames to a MessageReader and on to a Collector for comparison.
 * The layout test decrypts with OpenSSL instead, so a mistake shared by both directions would
 * still show.
 */
#include "net/blowfish_filter.h"

#include <gtest/gtest.h>

#include "frame_util.h"
#include "net/packet_sender.h"
#include "openssl_blowfish.h"
#include "support/log_capture.h"

using testsupport::LogCapture;

namespace {

// The sending filter, the receiving filter and the OpenSSL reference must share this key, or none
// could read what another wrote.
const Bytes kKey = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE, 0x01, 0x23, 0x45, 0x67};

// The stream is encrypted in place and grows by the head and the filler, so the bytes returned are
// the finished envelope and not the frame.
Bytes Envelope(BlowfishFilter& filter, const Bytes& frame) {
    MemoryStream s;
    s.append(frame, 0, static_cast<std::uint32_t>(frame.size()));
    filter.encrypt(s);
    return s.getbuffer();
}

// The order of the members matters: reader is built from collected, so collected has to come
// first. The error handler holds this, so an instance must stay where it was built.
struct Receiving {
    Collector collected;
    MessageReader reader{collected.deliver()};
    BlowfishFilter filter{kKey};
    Receiving() {
        filter.setProtocolErrorHandler([this](const std::string& e) { collected.errors.push_back(e); });
    }
    // Feeds wire in chunks ending at the cuts; the chunks are copied so in-place decryption cannot leak.
    void Feed(const Bytes& wire, const std::vector<std::size_t>& cuts = {}) {
        // Each chunk runs from the previous cut to the next, so the cuts must ascend. An empty
        // chunk is skipped, which makes a cut at 0 or at the end the same as no cut.
        std::size_t from = 0;
        auto feed = [&](std::size_t to) {
            Bytes chunk(wire.begin() + from, wire.begin() + to);
            chunk.insert(chunk.begin(), 0xCC);  // data starts at rpos 1 of the buffer
            if (to > from) filter.recv(reader, chunk.data(), 1, static_cast<std::uint32_t>(to - from));
            from = to;
        };
        for (auto c : cuts) feed(c);
        feed(wire.size());
    }
};

TEST(BlowfishFilter, EnvelopeLayout) {
    struct Case {
        const char* name;
        std::size_t frameSize;
        std::uint16_t l;
        std::uint8_t pad;
    };
    // A 13-byte frame needs 3 filler bytes to reach 16, and L counts P plus the ciphertext: 1 + 16
    // = 17. Whole blocks get no filler, so 16 bytes also give 17, with P at 0.
    const Case cases[] = {
        {"13-byte frame", 13, 0x11, 3},
        {"16-byte frame", 16, 17, 0},
        {"8-byte frame", 8, 9, 0},
        {"9-byte frame", 9, 17, 7},
    };
    for (const auto& c : cases) {
        BlowfishFilter filter(kKey);
        const Bytes frame = Pattern(c.frameSize, 5);
        const Bytes env = Envelope(filter, frame);
        // The two length bytes plus L make up the whole envelope, 19 bytes for the first case. A
        // wrong size ends the test here, before the indexing below could run past the end.
        ASSERT_EQ(env.size(), 3u + c.l - 1) << c.name;
        EXPECT_EQ(env[0], c.l & 0xFF) << c.name;
        EXPECT_EQ(env[1], c.l >> 8) << c.name;
        EXPECT_EQ(env[2], c.pad) << c.name;
        // OpenSSL's Blowfish with the packet chaining recovers the frame followed by the filler.
        Bytes cipher(env.begin() + 3, env.end());
        OpenSslBlowfish ref(kKey);
        ref.ChainDecrypt(cipher.data(), static_cast<int>(cipher.size()));
        // Only the frame's own bytes are compared; the content of the filler is left open.
        EXPECT_EQ(Bytes(cipher.begin(), cipher.begin() + c.frameSize), frame) << c.name;
    }
}

TEST(BlowfishFilter, ReassemblesEnvelopesFromAnyChunking) {
    BlowfishFilter sending(kKey);
    const Bytes f1 = EncodeFrame(104, Pattern(9, 1));
    const Bytes f2 = EncodeFrame(102, {});
    const Bytes f3 = EncodeFrame(104, Pattern(700, 2));
    const Bytes wire = Concat({Envelope(sending, f1), Envelope(sending, f2), Envelope(sending, f3)});
    const std::vector<Frame> expected = {{104, Pattern(9, 1)}, {102, {}}, {104, Pattern(700, 2)}};

    {
        Receiving r;  // all three envelopes in one chunk
        r.Feed(wire);
        EXPECT_EQ(r.collected.frames, expected);
    }
    {
        Receiving r;  // one byte at a time: each delivered once, after its last byte
        // Encrypted again just for its length, which depends on the frame size alone.
        const std::size_t firstEnd = Envelope(sending, f1).size();
        for (std::size_t i = 0; i < wire.size(); ++i) {
            // The one-byte buffer is gone after each round, so the filter has to keep the partial
            // envelope itself.
            Bytes one = {wire[i]};
            r.filter.recv(r.reader, one.data(), 0, 1);
            if (i + 1 == firstEnd - 1) {
                EXPECT_TRUE(r.collected.frames.empty());
            }
            if (i + 1 == firstEnd) {
                EXPECT_EQ(r.collected.frames.size(), 1u);
            }
        }
        EXPECT_EQ(r.collected.frames, expected);
    }
    // Tries each split into two chunks, so a break inside a length, a filler count, a cipher block
    // or between envelopes is covered.
    for (std::size_t cut = 0; cut <= wire.size(); ++cut) {
        Receiving r;
        r.Feed(wire, {cut});
        ASSERT_EQ(r.collected.frames, expected) << "cut " << cut;
    }
}

TEST(BlowfishFilter, ExactlyOneEnvelopeTakesTheInPlacePath) {
    BlowfishFilter sending(kKey);
    const Bytes frame = EncodeFrame(104, Pattern(21, 3));
    Bytes chunk = Envelope(sending, frame);
    Receiving r;
    EXPECT_TRUE(r.filter.recv(r.reader, chunk.data(), 0, static_cast<std::uint32_t>(chunk.size())));
    EXPECT_EQ(r.collected.frames, (std::vector<Frame>{{104, Pattern(21, 3)}}));
    // Decrypted where it lay: the chunk now holds the plain frame after the head.
    EXPECT_TRUE(std::equal(frame.begin(), frame.end(), chunk.begin() + 3));

    // An incomplete envelope reports false until its end arrives.
    Bytes again = Envelope(sending, frame);
    // Ten bytes hold the head and 7 bytes of ciphertext, less than one block.
    EXPECT_FALSE(r.filter.recv(r.reader, again.data(), 0, 10));
    EXPECT_TRUE(r.filter.recv(r.reader, again.data(), 10, static_cast<std::uint32_t>(again.size() - 10)));
    EXPECT_EQ(r.collected.frames.size(), 2u);
}

TEST(BlowfishFilter, MalformedEnvelopesCloseTheStreamWithoutOverreading) {
    struct Case {
        const char* name;
        Bytes head;  // L (2 bytes) and P
        std::size_t cipherBytes;
    };
    // L must be at least 9, for P and one block, and L - 1 a multiple of 8, which 12 is not. P can
    // be at most 7, since 8 filler bytes would be a block of their own. The last three cases carry
    // exactly L - 1 cipher bytes, so the head alone is at fault.
    const Case cases[] = {
        {"L below 9", {8, 0, 0}, 8},
        {"L of 0", {0, 0, 0}, 8},
        {"P of 8", {17, 0, 8}, 16},
        {"P of 255", {9, 0, 255}, 8},
        {"ciphertext not whole blocks", {13, 0, 1}, 12},
    };
    BlowfishFilter sending(kKey);
    const Bytes good = Envelope(sending, EncodeFrame(104, Pattern(5, 1)));
    for (const auto& c : cases) {
        for (bool exact : {true, false}) {
            LogCapture log;
            Receiving r;
            Bytes bad = c.head;
            bad.resize(c.head.size() + c.cipherBytes, 0x77);
            // exact: the chunk is just the bad envelope (in-place path); else it follows a good one.
            const Bytes wire = exact ? bad : Concat({good, bad, good});
            r.Feed(wire);
            // In the mixed wire the envelope before the bad one must still be delivered and the
            // one after it must not.
            const std::size_t before = exact ? 0 : 1;
            EXPECT_EQ(r.collected.frames.size(), before) << c.name << exact;
            EXPECT_EQ(r.collected.errors, (std::vector<std::string>{"err_networkinvalidenvelope"}))
                << c.name << exact;
            EXPECT_TRUE(log.HasPrefix(platform::LogType::Error, "BlowfishFilter::recv: invalid envelope"))
                << c.name;
            EXPECT_TRUE(r.filter.failed());
            r.Feed(good);  // dropped, not reported again
            EXPECT_EQ(r.collected.frames.size(), before) << c.name;
            EXPECT_EQ(r.collected.errors.size(), 1u) << c.name;
        }
    }
}

TEST(BlowfishFilter, InvalidKeyRefusesBothDirections) {
    // Blowfish takes keys of 4 to 56 bytes, so these sizes lie one byte outside each end.
    for (std::size_t size : {3u, 57u}) {
        LogCapture log;
        BlowfishFilter filter(Bytes(size, 1));
        EXPECT_FALSE(filter.isGood());
        // Null arguments are enough, as the frame must be refused before anything is queued.
        PacketSender sender(nullptr, nullptr);
        MemoryStream frame;
        frame.writeUint32(1);
        EXPECT_FALSE(filter.send(sender, frame));
        EXPECT_EQ(sender.pending(), 0u);
        EXPECT_TRUE(log.HasPrefix(platform::LogType::Error,
                                  "BlowfishFilter::send: Dropping packet, due to invalid filter"));
        Collector c;
        MessageReader reader(c.deliver());
        Bytes chunk(20, 0);
        EXPECT_FALSE(filter.recv(reader, chunk.data(), 0, 20));
        EXPECT_TRUE(log.HasPrefix(platform::LogType::Error,
                                  "BlowfishFilter::recv: Dropping packet, due to invalid filter"));
        EXPECT_TRUE(c.frames.empty());
    }
}

TEST(BlowfishFilter, FrameFillingTheWholeBufferGrowsForItsFiller) {
    BlowfishFilter filter(kKey);
    MemoryStream s;
    s.wpos = MemoryStream::BUFFER_MAX - 1;  // 5839 bytes, padded to 5840: fits
    filter.encrypt(s);
    EXPECT_EQ(s.length(), 3 + MemoryStream::BUFFER_MAX);
    // Created after the first encrypt, so it captures messages from the oversized frame only.
    LogCapture log;
    MemoryStream full;
    full.wpos = MemoryStream::BUFFER_MAX;  // 5840 is whole blocks; one more byte needs 7 filler bytes
    full.append(Bytes{1}, 0, 1);
    filter.encrypt(full);
    // 5841 bytes are padded to 5848 and the head adds 3. The error is logged, yet the envelope is
    // still completed at its full length.
    EXPECT_EQ(full.length(), 3 + MemoryStream::BUFFER_MAX + 8);
    EXPECT_TRUE(log.HasPrefix(platform::LogType::Error,
                              "BlowfishFilter::encrypt: stream.wpos(5848) > MemoryStream.BUFFER_MAX(5840)!"));
}

// Without a key argument a filter makes its own 16 bytes; comparing two instances shows that they
// do not share a fixed default.
TEST(BlowfishFilter, RandomKeyPerInstance) {
    BlowfishFilter a, b;
    EXPECT_TRUE(a.isGood());
    EXPECT_EQ(a.key().size(), 16u);
    EXPECT_NE(a.key(), b.key());
}

}  // namespace
