// Frame parsing against memcpy of the same bytes, and the cipher against OpenSSL's Blowfish.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cstring>
#include <vector>

#include "net/blowfish.h"
#include "net/message_reader.h"

namespace {

constexpr std::size_t kChunk = 8192;  // what one receive-ring pass hands on at most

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
    const auto wire = Frames(bodySize, (256 * 1024) / (bodySize + 4));
    std::size_t frames = 0;
    MessageReader reader([&](std::uint16_t, MemoryStream& body) {
        benchmark::DoNotOptimize(body.data().data());
        ++frames;
    });
    for (auto _ : state) {
        for (std::size_t pos = 0; pos < wire.size(); pos += kChunk)
            reader.process(wire.data(), static_cast<std::uint32_t>(pos),
                           static_cast<std::uint32_t>(std::min(kChunk, wire.size() - pos)));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * wire.size()));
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
    ParseFrames(state, 1024);
}
void BM_MessageReader_Baseline(benchmark::State& state) {
    CopyFrames(state, 1024);
}
void BM_MessageReader16(benchmark::State& state) {
    ParseFrames(state, 16);
}
void BM_MessageReader16_Baseline(benchmark::State& state) {
    CopyFrames(state, 16);
}

std::vector<std::uint8_t> Buffer() {
    return std::vector<std::uint8_t>(4096, 0x5A);
}
const std::vector<std::uint8_t> kKey = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

void BM_Blowfish(benchmark::State& state) {
    Blowfish bf(kKey);
    auto buf = Buffer();
    for (auto _ : state) {
        bf.encipher(buf.data(), static_cast<int>(buf.size()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * buf.size()));
}

void BM_Blowfish_Baseline(benchmark::State& state) {
    static OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
    static OSSL_PROVIDER* base = OSSL_PROVIDER_load(nullptr, "default");
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "BF-ECB", nullptr);
    if (legacy == nullptr || base == nullptr || cipher == nullptr) {
        state.SkipWithError("OpenSSL legacy provider not available");
        return;
    }
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, cipher, nullptr, nullptr, nullptr);
    EVP_CIPHER_CTX_set_key_length(ctx, static_cast<int>(kKey.size()));
    EVP_EncryptInit_ex(ctx, nullptr, nullptr, kKey.data(), nullptr);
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

BENCHMARK(BM_MessageReader);
BENCHMARK(BM_MessageReader_Baseline);
BENCHMARK(BM_MessageReader16);
BENCHMARK(BM_MessageReader16_Baseline);
BENCHMARK(BM_Blowfish);
BENCHMARK(BM_Blowfish_Baseline);

}  // namespace

BENCHMARK_MAIN();
