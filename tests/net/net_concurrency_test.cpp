// Threaded tests of the rings and the stream pool (run under TSan in CI).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "frame_util.h"
#include "net/blowfish_filter.h"
#include "net/packet_receiver.h"
#include "net/packet_sender.h"
#include "support/loopback.h"

using testsupport::LoopbackPair;
using testsupport::WaitFor;
using testsupport::WriteAll;

namespace {

std::vector<Frame> RandomFrames(std::size_t count, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<Frame> frames;
    for (std::size_t i = 0; i < count; ++i) {
        // About a quarter of the bodies reach up to 2999 bytes and the others stay below 40, with
        // 0 possible in both. The mix puts many small frames and some large ones into the same
        // chunk stream.
        const std::size_t size = rng() % 4 == 0 ? rng() % 3000 : rng() % 40;
        frames.push_back(
            {static_cast<std::uint16_t>(100 + rng() % 5), Pattern(size, static_cast<std::uint8_t>(i))});
    }
    return frames;
}

// Each frame is encrypted on its own and the results are joined, in the order in which the
// receiving filter will meet them. A null filter gives the plain wire form.
Bytes Wire(const std::vector<Frame>& frames, BlowfishFilter* filter) {
    Bytes wire;
    for (const auto& f : frames) {
        Bytes frame = EncodeFrame(f.id, f.body);
        if (filter) {
            MemoryStream s;
            s.append(frame, 0, static_cast<std::uint32_t>(frame.size()));
            filter->encrypt(s);
            frame = s.getbuffer();
        }
        wire.insert(wire.end(), frame.begin(), frame.end());
    }
    return wire;
}

TEST(NetConcurrency, ReceiveRingDeliversEveryFrameInOrderUnderLoad) {
    for (bool encrypted : {false, true}) {
        LoopbackPair pair;
        const Bytes key(16, 0x3C);
        // Sender and receiver each get their own filter with the same key, so neither can lean on
        // state left behind by the other.
        BlowfishFilter sending(key), receiving(key);
        const auto frames = RandomFrames(1500, encrypted ? 7 : 8);
        const Bytes wire = Wire(frames, encrypted ? &sending : nullptr);
        Collector c;
        PacketReceiver receiver(
            std::make_unique<MessageReader>(c.deliver()),
            [&]() -> EncryptionFilter* { return encrypted ? &receiving : nullptr; }, nullptr);
        receiver.startRecv(pair.client);
        std::thread writer([&] {
            std::mt19937 rng(99);
            std::size_t pos = 0;
            while (pos < wire.size()) {
                // Chunks of 1 to 5000 bytes ignore frame borders, so one may split a frame or hold
                // many. The min keeps the last one inside the wire data.
                const std::size_t n = std::min<std::size_t>(1 + rng() % 5000, wire.size() - pos);
                WriteAll(*pair.server, Bytes(wire.begin() + pos, wire.begin() + pos + n));
                pos += n;
            }
        });
        const bool all = WaitFor([&] {
            receiver.process();
            return c.frames.size() >= frames.size();
        });
        if (!all) pair.server->Shutdown();  // a writer blocked on a full socket wakes up
        // The join comes before the assertion, which returns from the test on failure; destroying
        // a thread that is still joinable would end the process.
        writer.join();
        ASSERT_TRUE(all) << "encrypted " << encrypted << ": " << c.frames.size() << " of " << frames.size()
                         << " frames arrived";
        EXPECT_EQ(c.frames, frames) << "encrypted " << encrypted;
    }
}

TEST(NetConcurrency, SendRingWritesEveryFrameInOrderUnderLoad) {
    LoopbackPair pair;
    const auto frames = RandomFrames(3000, 11);
    // The sender asks for its socket through this callback instead of being given one.
    PacketSender sender([&] { return pair.client; }, nullptr);
    Collector c;
    std::atomic<bool> readerDone{false};
    std::thread reader([&] {
        MessageReader r(c.deliver());
        std::uint8_t buf[4096];
        // Until the join, only the reader thread touches c.frames, which has no lock. The test
        // thread follows progress through the atomic flag.
        while (c.frames.size() < frames.size()) {
            const auto got = pair.server->Receive(buf, sizeof buf);
            // Zero or less means the connection ended or failed, and this is also how a shutdown
            // gets the thread out of its loop.
            if (got.bytes <= 0) break;
            r.process(buf, 0, static_cast<std::uint32_t>(got.bytes));
        }
        // Set after an early break too, so the flag says the thread has finished, not that every
        // frame arrived. The final comparison settles that.
        readerDone = true;
    });
    // Each wait has a deadline, and a failed one wakes the reader from its blocking receive, so a lost
    // frame or a stuck send thread fails the test with a message instead of hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::size_t queued = 0;
    for (const auto& f : frames) {
        const Bytes frame = EncodeFrame(f.id, f.body);
        MemoryStream s;
        s.append(frame, 0, static_cast<std::uint32_t>(frame.size()));
        bool taken = false;
        // send returns false without taking the frame when the ring is full, so the same stream is
        // offered again until it is taken or the shared deadline passes.
        while (!(taken = sender.send(s)) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();  // ring full: wait for the send thread
        if (!taken) break;
        ++queued;
    }
    const bool read = WaitFor([&] { return readerDone.load(); }, std::chrono::seconds(30));
    if (!read) pair.server->Shutdown();
    // After this the frames can be read from the test thread, including for the failure messages
    // below.
    reader.join();
    ASSERT_EQ(queued, frames.size()) << "the send ring stayed full: its thread stopped taking frames";
    ASSERT_TRUE(read) << "the reader got " << c.frames.size() << " of " << frames.size() << " frames";
    EXPECT_EQ(c.frames, frames);
}

TEST(NetConcurrency, StreamPoolIsSafeAcrossThreads) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 2000; ++i) {
                // The stream goes back to the pool at the end of each pass, so six threads take
                // and return streams 2000 times each.
                auto s = MemoryStream::createObject();
                // The value is unique to thread and pass, for example 200005 for thread 2, pass 5.
                // A stream handed to two threads at once, or returned with its positions not
                // reset, could read back a different number.
                s->writeInt32(t * 100000 + i);
                if (s->readInt32() != t * 100000 + i) std::abort();
            }
        });
    }
    for (auto& th : threads) th.join();
    // The pool is shared by the threads and outlives them, so streams they returned are still idle
    // here.
    EXPECT_GE(MemoryStream::poolSize(), 1u);
}

}  // namespace
