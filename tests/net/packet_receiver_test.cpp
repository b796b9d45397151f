/*
 * Tests the receiver over a loopback socket pair: a background loop reads from the socket into a
 * fixed ring, and process(), called by the test, takes the bytes out and passes them through an
 * optional filter to the message reader. The cases cover data that wraps round the ring, a ring
 * that fills up, the ways the loop can end, and direct writes with recv(). Unless process() runs,
 * nothing leaves the ring, and several tests use this to fill it.
 */
#include "net/packet_receiver.h"

#include <gtest/gtest.h>

#include <mutex>

#include "frame_util.h"
#include "net/blowfish_filter.h"
#include "support/log_capture.h"
#include "support/loopback.h"

using testsupport::LogCapture;
using testsupport::LoopbackPair;
using testsupport::WaitFor;
using testsupport::WriteAll;

namespace {

// Collects error names. The handler may run on the receive thread while the test reads, so both
// sides take the lock. It captures this, so the object must stay in place and outlive the
// receiver.
struct Errors {
    std::mutex mutex;
    std::vector<std::string> list;
    PacketReceiver::SocketErrorHandler handler() {
        return [this](const std::string& e) {
            std::lock_guard lock(mutex);
            list.push_back(e);
        };
    }
    std::vector<std::string> get() {
        std::lock_guard lock(mutex);
        return list;
    }
};

// The receiver is declared last and so destroyed first, which ends its loop while the socket, the
// collector and the error list it uses still exist.
struct Fixture {
    LoopbackPair pair;
    Collector collected;
    Errors errors;
    // Not owned. The receiver asks for it through a lambda, so a test can set it after the fixture
    // is built.
    EncryptionFilter* filter = nullptr;
    std::unique_ptr<PacketReceiver> receiver;

    explicit Fixture(PacketReceiver::Options options = {}) {
        receiver = std::make_unique<PacketReceiver>(
            std::make_unique<MessageReader>(collected.deliver()), [this] { return filter; }, errors.handler(),
            options);
    }
    // Processes until count frames have arrived.
    bool ProcessUntil(std::size_t count) {
        return WaitFor([&] {
            receiver->process();
            return collected.frames.size() >= count;
        });
    }
};

TEST(PacketReceiver, DataWrappingTheRingIsParsedAsIfContiguous) {
    for (bool encrypted : {false, true}) {
        Fixture f;
        // Each end has its own filter with the same key, as two real peers would.
        BlowfishFilter receiving(Bytes(16, 9)), sending(Bytes(16, 9));
        if (encrypted) f.filter = &receiving;
        auto wire = [&](const Bytes& frame) {
            if (!encrypted) return frame;
            MemoryStream s;
            s.append(frame, 0, static_cast<std::uint32_t>(frame.size()));
            sending.encrypt(s);
            return s.getbuffer();
        };
        f.receiver->startRecv(f.pair.client);
        // First frame: about 8000 bytes on the wire, leaving less than 200 before the end of the ring.
        const Bytes firstWire = wire(EncodeFrame(104, Pattern(encrypted ? 7988 : 7996, 1)));
        // Plain: 7996 + 4 bytes of header = 8000. Encrypted: 7988 + 4 = 7992, already whole 8-byte
        // blocks, plus 3 bytes of envelope = 7995. Of the ring's 8192 bytes, 192 or 197 are left
        // before its end.
        ASSERT_EQ(firstWire.size(), encrypted ? 7995u : 8000u);
        WriteAll(*f.pair.server, firstWire);
        ASSERT_TRUE(f.ProcessUntil(1));
        // The second runs past the end of the ring and continues at its start.
        const Bytes body = Pattern(1000, 2);
        // In the plain case the frame has 1004 bytes: 192 fit before the end of the ring and 812
        // go to its start.
        WriteAll(*f.pair.server, wire(EncodeFrame(104, body)));
        ASSERT_TRUE(f.ProcessUntil(2)) << "encrypted " << encrypted;
        EXPECT_EQ(f.collected.frames[1], (Frame{104, body})) << "encrypted " << encrypted;
    }
}

TEST(PacketReceiver, FullRingIsWaitedOutWhileTheMainThreadCatchesUp) {
    LogCapture log;
    // Waits 1 ms per retry, with so many retries that the loop does not give up before the test
    // starts processing.
    Fixture f({std::chrono::milliseconds(1), 100000});
    f.receiver->startRecv(f.pair.client);
    std::vector<Frame> sent;
    Bytes wire;
    // 30 frames of 1004 bytes make 30120, more than three times the ring, so it must fill while
    // nobody processes.
    for (int i = 0; i < 30; ++i) {
        sent.push_back({104, Pattern(1000, static_cast<std::uint8_t>(i))});
        const Bytes frame = EncodeFrame(104, sent.back().body);
        wire.insert(wire.end(), frame.begin(), frame.end());
    }
    // Runs on its own thread, since the write can block once the receiver stops reading.
    std::thread writer([&] { WriteAll(*f.pair.server, wire); });
    ASSERT_TRUE(WaitFor([&] {
        return log.HasPrefix(platform::LogType::Warning,
                             "PacketReceiverTCP::_asyncReceive(): waiting for space, Please adjust "
                             "'RECV_BUFFER_MAX'! retries=1");
    }));
    ASSERT_TRUE(f.ProcessUntil(sent.size()));
    writer.join();
    EXPECT_EQ(f.collected.frames, sent);
    EXPECT_TRUE(f.errors.get().empty());
}

TEST(PacketReceiver, RingThatStaysFullEndsAsASocketError) {
    LogCapture log;
    Fixture f({std::chrono::milliseconds(1), 5});
    f.receiver->startRecv(f.pair.client);
    // 9000 bytes are more than the ring's 8192 and process() is never called, so the space cannot
    // come free and the five retries run out.
    WriteAll(*f.pair.server, Bytes(9000, 0));
    ASSERT_TRUE(WaitFor([&] { return !f.receiver->receiving(); }));
    EXPECT_EQ(f.errors.get(), (std::vector<std::string>{"err_networksocketnospace"}));
    EXPECT_TRUE(log.HasPrefix(platform::LogType::Warning, "PacketReceive::_asyncReceive: no space!"));
    EXPECT_EQ(log.Count(platform::LogType::Warning, "PacketReceiverTCP::_asyncReceive(): waiting for space"),
              5);
}

TEST(PacketReceiver, EndOfStreamAndLocalShutdown) {
    {
        LogCapture log;
        Fixture f;
        f.receiver->startRecv(f.pair.client);
        // Read before the connection ends, for comparison with the address in the log line.
        const std::string peer = f.pair.client->RemoteEndPoint();
        f.pair.server->Shutdown();
        ASSERT_TRUE(WaitFor([&] { return !f.receiver->receiving(); }));
        EXPECT_EQ(f.errors.get(), (std::vector<std::string>{"err_networkdisconnect"}));
        EXPECT_TRUE(
            log.HasPrefix(platform::LogType::Warning,
                          "PacketReceive::_asyncReceive receive 0 bytes, disconnect from '" + peer + "'!"));
        EXPECT_FALSE(f.pair.client->Connected());
    }
    {
        LogCapture log;
        Fixture f;
        f.receiver->startRecv(f.pair.client);
        f.pair.client->Shutdown();  // our own close is no network error
        ASSERT_TRUE(WaitFor([&] { return !f.receiver->receiving(); }));
        EXPECT_TRUE(f.errors.get().empty());
        EXPECT_TRUE(log.HasPrefix(platform::LogType::Log, "PacketReceiver:_asyncReceive Ending."));
    }
    {
        Fixture f;  // destroying the receiver ends its loop
        f.receiver->startRecv(f.pair.client);
        f.receiver.reset();
        EXPECT_FALSE(f.pair.client->Connected());
    }
}

TEST(PacketReceiver, RecvCopiesIntoTheRingOnlyWhenItFits) {
    LogCapture log;
    Collector c;
    // Without startRecv there is no socket and no receive thread, so recv() and process() run one
    // after the other here.
    PacketReceiver receiver(std::make_unique<MessageReader>(c.deliver()), nullptr, nullptr);
    receiver.recv(EncodeFrame(104, Pattern(3, 1)));
    receiver.process();
    EXPECT_EQ(c.frames.size(), 1u);
    // The first frame took 3 + 4 = 7 bytes, so this is 8185 bytes.
    receiver.recv(Bytes(8192 - 7, 0));  // exactly the free space: refused
    EXPECT_TRUE(log.HasPrefix(platform::LogType::Error, "PacketReceiverTCP::recv(): no space!"));
    // Still one frame: the refused bytes left nothing behind for process() to parse.
    receiver.process();
    EXPECT_EQ(c.frames.size(), 1u);
}

}  // namespace
