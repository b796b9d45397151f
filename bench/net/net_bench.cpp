// Frame parsing against memcpy of the same bytes, and the cipher against OpenSSL's Blowfish.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "events/event_dispatcher.h"
#include "net/blowfish.h"
#include "net/devserver/tcp_game_server.h"
#include "net/message_reader.h"
#include "net/net_message_type.h"
#include "net/net_module.h"
#include "net/network_system.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/net/tcp_listener.h"
#include "xluaplus/codec.h"

namespace {

// Measures the frame reader, the Blowfish cipher and a full client-to-server ping, each paired
// with a _Baseline run that does comparable work through memcpy, OpenSSL or a bare socket pair.
// The throughput runs prepare their bytes before the timed loop and report bytes per second. The
// round-trip runs take one latency sample per iteration and pass the samples to ReportLatencies.
// Each benchmark calls RegisterNetModule before it touches a net type.
constexpr std::size_t kChunk = 8192;  // what one receive-ring pass hands on at most

// A frame is a four-byte header and a body: message id 104 and then the body size, both low byte
// first, so a 1024-byte body starts 104, 0, 0, 4. The size field has 16 bits, so bodySize must
// stay at or below 65535 or the header no longer matches the body that follows.
std::vector<std::uint8_t> Frames(std::size_t bodySize, std::size_t count) {
    std::vector<std::uint8_t> wire;
    for (std::size_t i = 0; i < count; ++i) {
        wire.push_back(104);
        wire.push_back(0);
        wire.push_back(static_cast<std::uint8_t>(bodySize));
        wire.push_back(static_cast<std::uint8_t>(bodySize >> 8));
        for (std::size_t k = 0; k < bodySize; ++k) wire.push_back(static_cast<std::uint8_t>(i + k));
    }
    return wire;
}

void ParseFrames(benchmark::State& state, std::size_t bodySize) {
    // The count rounds down to whole frames: 262144 / 1028 gives 255 frames for 1024-byte bodies
    // and 262144 / 20 gives 13107 for 16-byte ones, 262140 bytes either way.
    const auto wire = Frames(bodySize, (256 * 1024) / (bodySize + 4));
    std::size_t frames = 0;
    MessageReader reader([&](std::uint16_t, MemoryStream& body) {
        benchmark::DoNotOptimize(body.data().data());
        ++frames;
    });
    for (auto _ : state) {
        // The 262140 bytes go in as 31 full chunks and one of 8188. Frames straddle the chunk
        // edges, so the reader has to keep a partial frame between calls. The wire ends on a frame
        // boundary, so the next iteration starts on a fresh header.
        for (std::size_t pos = 0; pos < wire.size(); pos += kChunk)
            reader.process(wire.data(), static_cast<std::uint32_t>(pos),
                           static_cast<std::uint32_t>(std::min(kChunk, wire.size() - pos)));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * wire.size()));
    // The handler has counted frames over all iterations, so this total is not multiplied by them.
    state.SetItemsProcessed(static_cast<std::int64_t>(frames));
}

// The same bytes copied in the same ring-sized chunks.
void CopyFrames(benchmark::State& state, std::size_t bodySize) {
    const auto wire = Frames(bodySize, (256 * 1024) / (bodySize + 4));
    std::vector<std::uint8_t> dest(kChunk);
    for (auto _ : state) {
        for (std::size_t pos = 0; pos < wire.size(); pos += kChunk) {
            std::memcpy(dest.data(), wire.data() + pos, std::min(kChunk, wire.size() - pos));
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * wire.size()));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * (wire.size() / (bodySize + 4))));
}

void BM_MessageReader(benchmark::State& state) {
    RegisterNetModule();
    ParseFrames(state, 1024);
}
void BM_MessageReader_Baseline(benchmark::State& state) {
    RegisterNetModule();
    CopyFrames(state, 1024);
}
void BM_MessageReader16(benchmark::State& state) {
    RegisterNetModule();
    ParseFrames(state, 16);
}
void BM_MessageReader16_Baseline(benchmark::State& state) {
    RegisterNetModule();
    CopyFrames(state, 16);
}

// 4096 bytes are 512 whole Blowfish blocks of 8, so no padding is needed.
std::vector<std::uint8_t> Buffer() {
    return std::vector<std::uint8_t>(4096, 0x5A);
}
const std::vector<std::uint8_t> kKey = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

void BM_Blowfish(benchmark::State& state) {
    RegisterNetModule();
    Blowfish bf(kKey);
    auto buf = Buffer();
    for (auto _ : state) {
        bf.encipher(buf.data(), static_cast<int>(buf.size()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * buf.size()));
}

void BM_Blowfish_Baseline(benchmark::State& state) {
    RegisterNetModule();
    // Blowfish lives in OpenSSL's legacy provider. Loading a provider explicitly turns off the
    // automatic loading of the default one, so that is loaded by hand too. The statics make this
    // happen once, however often the benchmark function is called.
    static OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
    static OSSL_PROVIDER* base = OSSL_PROVIDER_load(nullptr, "default");
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "BF-ECB", nullptr);
    if (legacy == nullptr || base == nullptr || cipher == nullptr) {
        state.SkipWithError("OpenSSL legacy provider not available");
        return;
    }
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // The order matters: the cipher is chosen first, then the key length, then the key, which is
    // read with that length. The key schedule stays outside the timed loop.
    EVP_EncryptInit_ex(ctx, cipher, nullptr, nullptr, nullptr);
    EVP_CIPHER_CTX_set_key_length(ctx, static_cast<int>(kKey.size()));
    EVP_EncryptInit_ex(ctx, nullptr, nullptr, kKey.data(), nullptr);
    // With whole blocks and no padding, an update writes exactly as many bytes as it reads, so
    // input and output can share the buffer and no final call is needed.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    auto buf = Buffer();
    for (auto _ : state) {
        int out = 0;
        EVP_EncryptUpdate(ctx, buf.data(), &out, buf.data(), static_cast<int>(buf.size()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * buf.size()));
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(cipher);
}

using Clock = std::chrono::steady_clock;

// Sorts the caller's samples in place and picks percentiles by index: with 200 samples, p50 is
// element 100 and p99 element 198.
void ReportLatencies(benchmark::State& state, std::vector<double>& micros) {
    if (micros.empty()) return;
    std::sort(micros.begin(), micros.end());
    state.counters["p50_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    state.SetItemsProcessed(static_cast<std::int64_t>(micros.size()));
}

// Client <-> development game server through the whole stack: ping in a 103 frame, the send ring and its
// thread, the server, the receive thread and ring, the frame reader in the world's frame, pong to the
// handler.
void BM_RoundTrip(benchmark::State& state) {
    RegisterNetModule();
    platform::Log::SetConsoleLevel(5);
    devserver::TcpGameServer server(devserver::TcpServerOptions{});
    server.Start("127.0.0.1", 0);
    platform::World world;
    world.SetClock(platform::ClockMode::Virtual);
    platform::SceneObject::CreateObject("__Boot__");
    EventDispatcher::CreateInstance();
    NetworkSystem* net = NetworkSystem::CreateInstance();
    int pongs = 0;
    net->SetRemoteDataHandler([&](MemoryStream&) { ++pongs; });
    bool accepted = false;
    net->Connect("127.0.0.1", server.Port(), 1, "bench", [&](bool ok) { accepted = ok; });
    // The handler counts whatever remote message arrives, so the welcome has to be in before
    // timing starts, or it would pass for the answer to the first ping.
    world.RunUntil([&] { return accepted && pongs > 0; }, 5000000);  // the welcome
    if (!accepted) {
        state.SkipWithError("no connection to the development server");
        return;
    }
    const std::string ping = xluaplus::Encode(xluaplus::Value(xluaplus::Value::Map{
        {std::string("cmd"), xluaplus::Value("ping")}, {std::string("seq"), xluaplus::Value(1)}}));
    std::vector<double> micros;
    for (auto _ : state) {
        // One ping is in flight at a time, so a change in pongs marks its answer. Stepping the
        // world is what lets the handler run.
        const int before = pongs;
        const auto start = Clock::now();
        net->Send(ToMessageId(NET_MESSAGE_TYPE::MSG_REMOTE_C2S), ping.data(),
                  static_cast<std::uint32_t>(ping.size()));
        while (pongs == before) world.Step();
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    ReportLatencies(state, micros);
    net->Close();
    server.Stop();
}

// The same bytes bounced over a bare loopback socket pair by an echo thread.
void BM_RoundTrip_Baseline(benchmark::State& state) {
    RegisterNetModule();
    platform::TcpListener listener("127.0.0.1", 0);
    auto client = platform::TcpSocket::Create();
    std::shared_ptr<platform::TcpSocket> peer;
    // Accept blocks, so it waits on its own thread while this one connects. peer is read after the
    // join, when the write to it is complete.
    std::thread accept([&] { peer = listener.Accept(); });
    client->Connect("127.0.0.1", listener.Port());
    accept.join();
    // Without this, Nagle's algorithm could hold back small frames and the run would measure that
    // delay.
    client->SetNoDelay(true);
    peer->SetNoDelay(true);
    std::thread echo([&] {
        std::uint8_t buf[256];
        for (;;) {
            const auto r = peer->Receive(buf, sizeof buf);
            if (r.bytes <= 0 || !peer->Send(buf, static_cast<std::size_t>(r.bytes)).Ok()) return;
        }
    });
    std::vector<std::uint8_t> frame(4 + 16, 0x42), back(frame.size());
    std::vector<double> micros;
    for (auto _ : state) {
        const auto start = Clock::now();
        client->Send(frame.data(), frame.size());
        std::size_t got = 0;
        // TCP keeps no message boundaries: the 20 bytes may come back as 12 and then 8, so reading
        // goes on until the frame is complete.
        while (got < back.size()) {
            const auto r = client->Receive(back.data() + got, back.size() - got);
            if (r.bytes <= 0) break;
            got += static_cast<std::size_t>(r.bytes);
        }
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    ReportLatencies(state, micros);
    // The shutdown ends the echo thread's blocking Receive. Joining first would wait forever.
    client->Shutdown();
    echo.join();
}

BENCHMARK(BM_MessageReader);
BENCHMARK(BM_MessageReader_Baseline);
BENCHMARK(BM_MessageReader16);
BENCHMARK(BM_MessageReader16_Baseline);
BENCHMARK(BM_Blowfish);
BENCHMARK(BM_Blowfish_Baseline);
// Much of a round trip is spent on other threads or waiting, which this thread's CPU time would
// not show.
BENCHMARK(BM_RoundTrip)->UseRealTime();
BENCHMARK(BM_RoundTrip_Baseline)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
