// Logger.Info against the same work done directly with OpenSSL: format the line, derive the key with
// PBKDF2-HMAC-SHA1 (100 iterations), AES-128-CBC encrypt, append to the file and flush.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "platform/core/log.h"
#include "platform/settings/settings.h"
#include "shell/logger.h"

namespace {

namespace fs = std::filesystem;

// Times writing one encrypted log line, through the logger and through a hand-written equivalent.
// Both runs use the same secret and message and write into a TempDir of their own. One iteration
// is one complete line, so key derivation and the file write are part of the cost.
const std::string kSecret = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
constexpr const char* kMessage = "[NetworkSystem] Recv message id=104 length=512 from the game server";

// The process id in the name keeps simultaneous runs apart. Each benchmark declares its TempDir
// first and closes its log before returning, so the directory is removed after the file is closed.
struct TempDir {
    fs::path path = fs::temp_directory_path() / ("gs_shell_bench_" + std::to_string(::getpid()));
    TempDir() { fs::create_directories(path); }
    ~TempDir() { fs::remove_all(path); }
};

void BM_LoggerInfo(benchmark::State& state) {
    TempDir dir;
    auto settings = std::make_shared<platform::Settings>();
    // The secret and directory are set, and the settings made current, before the logger opens;
    // they are withdrawn after it closes.
    settings->Set("SECRET_KEY", kSecret);
    settings->SetPersistentDataDir(dir.path);
    platform::Settings::SetCurrent(settings);
    Logger::Open();
    for (auto _ : state) Logger::Info(kMessage);
    Logger::Close();
    platform::Settings::SetCurrent(nullptr);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LoggerInfo);

void BM_LoggerInfo_Baseline(benchmark::State& state) {
    TempDir dir;
    std::FILE* file = std::fopen((dir.path / "baseline.log").c_str(), "wb");
    std::string line;
    unsigned char iv[16], key[16];
    std::vector<unsigned char> out;
    for (auto _ : state) {
        const auto now = std::chrono::system_clock::now();
        const auto t = std::chrono::system_clock::to_time_t(now);
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
        std::tm local{};
        localtime_r(&t, &local);
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "[%02d:%02d:%02d:%03d][INFO]", local.tm_hour, local.tm_min,
                      local.tm_sec, static_cast<int>(ms));
        line.assign(stamp);
        line += kMessage;
        line += "\t\n";

        // The fresh IV also serves as the PBKDF2 salt, so the key differs per line and must be
        // derived inside the loop. The secret's characters are used as they stand, not decoded
        // from hex.
        RAND_bytes(iv, sizeof iv);
        PKCS5_PBKDF2_HMAC(kSecret.data(), static_cast<int>(kSecret.size()), iv, sizeof iv, 100, EVP_sha1(),
                          sizeof key, key);
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        EVP_EncryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key, iv);
        // Room for the IV, the line and up to 16 bytes of CBC padding. This 89-byte line encrypts
        // to 96 bytes, so 112 are written with the IV in front.
        out.resize(sizeof iv + line.size() + 16);
        std::copy(iv, iv + sizeof iv, out.begin());
        int n = 0, m = 0;
        EVP_EncryptUpdate(ctx, out.data() + sizeof iv, &n,
                          reinterpret_cast<const unsigned char*>(line.data()), static_cast<int>(line.size()));
        EVP_EncryptFinal_ex(ctx, out.data() + sizeof iv + n, &m);
        EVP_CIPHER_CTX_free(ctx);
        std::fwrite(out.data(), 1, sizeof iv + static_cast<std::size_t>(n + m), file);
        std::fflush(file);
    }
    std::fclose(file);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LoggerInfo_Baseline);

}  // namespace

BENCHMARK_MAIN();
