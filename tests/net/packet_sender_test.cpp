#include "net/packet_sender.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "frame_util.h"
#include "support/log_capture.h"
#include "support/loopback.h"

using testsupport::LogCapture;
using testsupport::LoopbackPair;
using testsupport::ReadExactly;
using testsupport::WaitFor;

namespace {

// The socket the sender may write to, switchable by the test.
struct Target {
    std::mutex mutex;
    std::shared_ptr<platform::TcpSocket> socket;
    void Set(std::shared_ptr<platform::TcpSocket> s) {
        std::lock_guard lock(mutex);
        socket = std::move(s);
    }
    PacketSender::SocketSource source() {
        return [this] {
            std::lock_guard lock(mutex);
            return socket;
        };
    }
};

struct Errors {
    std::mutex mutex;
    std::vector<std::string> list;
    PacketSender::SocketErrorHandler handler() {
        return [this](const std::string& e) {
            std::lock_guard lock(mutex);
            list.push_back(e);
        };
    }
    std::size_t size() {
        std::lock_guard lock(mutex);
        return list.size();
    }
};

MemoryStream StreamOf(const Bytes& bytes) {
    MemoryStream s;
    s.append(bytes, 0, static_cast<std::uint32_t>(bytes.size()));
    return s;
}

TEST(PacketSender, RingTakes8191BytesRefuses8192AndRecovers) {
    LoopbackPair pair;
    Target target;
    target.Set(pair.client);
    PacketSender sender(target.source(), nullptr);
    LogCapture log;

    const Bytes tooBig = Pattern(8192, 1);
    MemoryStream big(tooBig);
    big.wpos = 8192;
    EXPECT_FALSE(sender.send(big));
    EXPECT_TRUE(log.HasPrefix(
        platform::LogType::Error,
        "PacketSender::send no space, Please adjust 'SEND_BUFFER_MAX'! data(8192) > space(8191)"));
    EXPECT_EQ(sender.pending(), 0u);

    const Bytes most = Pattern(8191, 2);
    MemoryStream s(most);
    s.wpos = 8191;
    EXPECT_TRUE(sender.send(s));
    EXPECT_EQ(s.rpos, 0);  // the stream itself is untouched
    const Bytes tail = Pattern(100, 3);
    ASSERT_TRUE(WaitFor([&] { return !sender.sending(); }));
    EXPECT_TRUE(sender.send(StreamOf(tail)));
    EXPECT_EQ(ReadExactly(*pair.server, most.size() + tail.size()), Concat({most, tail}));
}

TEST(PacketSender, EmptyStreamIsAcceptedWithoutSending) {
    PacketSender sender(nullptr, nullptr);
    MemoryStream empty;
    EXPECT_TRUE(sender.send(empty));
    EXPECT_FALSE(sender.sending());
}

TEST(PacketSender, BytesQueuedForAConnectionThatWentAwayNeverReachTheNextOne) {
    LogCapture log;
    LoopbackPair first;
    first.client->SetSendBufferSize(4096);
    Target target;
    target.Set(first.client);
    Errors errors;
    PacketSender sender(target.source(), errors.handler());
    // The first peer never reads: fill the kernel buffers until the ring itself stays full. Loopback
    // receive buffers grow for a while, so a refused send alone does not mean the bytes stay queued.
    const Bytes block = Pattern(4000, 1);
    bool full = false;
    for (int i = 0; i < 100000 && !full; ++i)
        full = !sender.send(StreamOf(block)) && sender.pending() > 0;
    ASSERT_TRUE(full) << "the ring never filled";
    // The connection closes while bytes are queued and the loop is blocked on it.
    first.client->Shutdown();
    ASSERT_TRUE(WaitFor([&] { return !sender.sending(); }));
    EXPECT_EQ(sender.pending(), 0u);
    EXPECT_EQ(errors.size(), 0u);  // our own close, not a network error

    LoopbackPair second;
    target.Set(second.client);
    const Bytes hello = EncodeFrame(103, Pattern(20, 7));
    EXPECT_TRUE(sender.send(StreamOf(hello)));
    EXPECT_EQ(ReadExactly(*second.server, hello.size()), hello);
    second.client->Shutdown();
    EXPECT_TRUE(ReadExactly(*second.server, 1).empty());  // nothing else followed
}

TEST(PacketSender, InvalidInterfaceDropsTheQueue) {
    LogCapture log;
    Target target;  // no socket
    PacketSender sender(target.source(), nullptr);
    EXPECT_TRUE(sender.send(StreamOf(Pattern(50, 1))));
    ASSERT_TRUE(WaitFor([&] { return !sender.sending(); }));
    EXPECT_EQ(sender.pending(), 0u);
    EXPECT_TRUE(
        log.HasPrefix(platform::LogType::Warning, "PacketSender::_asyncSend(): network interface invalid!"));

    // A connection that appears after the bytes were queued does not get them either.
    LoopbackPair pair;
    target.Set(pair.client);
    const Bytes frame = EncodeFrame(103, Pattern(8, 1));
    EXPECT_TRUE(sender.send(StreamOf(frame)));
    EXPECT_EQ(ReadExactly(*pair.server, frame.size()), frame);
}

TEST(PacketSender, PeerThatVanishedBecomesASendErrorNotASignal) {
    LogCapture log;
    LoopbackPair pair;
    Target target;
    target.Set(pair.client);
    Errors errors;
    PacketSender sender(target.source(), errors.handler());
    pair.server.reset();  // peer closes; later writes get a reset and then EPIPE
    ASSERT_TRUE(WaitFor([&] {
        sender.send(StreamOf(Pattern(100, 1)));
        return errors.size() > 0;
    }));
    EXPECT_TRUE(log.HasPrefix(platform::LogType::Error,
                              "PacketSender::_asyncSend(): send data error, disconnect from '"));
    EXPECT_FALSE(pair.client->Connected());
    ASSERT_TRUE(WaitFor([&] { return !sender.sending(); }));
    EXPECT_EQ(sender.pending(), 0u);
}

}  // namespace
