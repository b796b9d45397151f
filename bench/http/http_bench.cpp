// Download throughput of a 200 MB set of 4, 40 or 400 bundles from the loopback development CDN: the HTTP
// facility (four downloads at once, the default) against the curl command fetching the same files the same
// way, with the main thread's longest pump and the pumps that took longer than a 60 fps frame.
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gameshell-devserver/cdn_server.h"
#include "platform/http/http_client.h"

extern char** environ;

namespace {

// 209,715,200 bytes in total whatever the number of bundles, so the cases differ only in how the
// data is split.
constexpr std::int64_t kTotalBytes = 200LL * 1024 * 1024;
constexpr double kFrameMs = 1000.0 / 60.0;

// Bundles of uneven sizes adding up to exactly 200 MB, served from a temporary folder.
class Fixture {
public:
    // One fixture per bundle count, built on first use and shared by the download and its
    // baseline, so both fetch the same files from the same server. It lives until the process
    // ends. The constructor is private, which rules out make_unique.
    static Fixture& Get(int bundles) {
        static std::map<int, std::unique_ptr<Fixture>> fixtures;
        auto& fixture = fixtures[bundles];
        if (!fixture) fixture.reset(new Fixture(bundles));
        return *fixture;
    }

    // Index i means the same bundle in urls, in sizes and in OutFile.
    std::vector<std::string> urls;
    std::vector<std::int64_t> sizes;
    std::filesystem::path outDir;

    // Run before each iteration, so that files left by the previous one cannot satisfy
    // CheckOutput.
    void ClearOutput() {
        std::filesystem::remove_all(outDir);
        std::filesystem::create_directories(outDir);
    }
    std::filesystem::path OutFile(std::size_t i) const {
        return outDir / ("bundle_" + std::to_string(i) + ".zip");
    }

    // The server stops before the folder it serves is deleted.
    ~Fixture() {
        m_Server.reset();
        std::error_code ec;
        std::filesystem::remove_all(m_Dir, ec);
    }

private:
    explicit Fixture(int bundles) {
        // mkdtemp replaces the six X characters in place, so it needs a writable string, which
        // afterwards holds the folder's real name.
        std::string pattern = (std::filesystem::temp_directory_path() / "gs_http_bench_XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        m_Dir = pattern;
        const auto root = m_Dir / "cdn" / "bundles";
        std::filesystem::create_directories(root);
        outDir = m_Dir / "out";
        // Sizes from 0.2 to 1.8 times the mean; the last bundle takes the remainder.
        const std::int64_t mean = kTotalBytes / bundles;
        std::int64_t left = kTotalBytes;
        // A fixed start makes the bundles identical in every run. It must not be zero, because the
        // shifts and xors below would then yield only zeros.
        std::uint64_t state = 0x9E3779B97F4A7C15ull;
        std::vector<char> buffer;
        for (int i = 0; i < bundles; ++i) {
            // With 4 bundles the mean is 52,428,800, and the sizes come out as 10,485,760,
            // 83,881,984, 62,906,368 and, as the remainder, 52,441,088.
            std::int64_t size = i + 1 == bundles ? left : mean * (1 + (i * 7) % 9) / 5 - 4096 * (i % 16);
            // Leaves at least one byte for each bundle still to come, so none ends up empty.
            size = std::max<std::int64_t>(1, std::min(size, left - (bundles - i - 1)));
            left -= size;
            buffer.resize(static_cast<std::size_t>(size));
            for (std::size_t j = 0; j + 8 <= buffer.size(); j += 8) {
                state ^= state << 13;
                state ^= state >> 7;
                state ^= state << 17;
                std::memcpy(buffer.data() + j, &state, 8);
            }
            const auto name = "bundle_" + std::to_string(i) + ".zip";
            // The temporary stream closes at the end of the statement, so the file is complete
            // before the server starts.
            std::ofstream(root / name, std::ios::binary).write(buffer.data(), size);
            sizes.push_back(size);
        }
        m_Server = std::make_unique<devserver::CdnServer>(devserver::CdnServerOptions{m_Dir / "cdn", {}, {}});
        // Port 0 lets the system pick a free port. The address is known only after Start, so the
        // URLs are built below it.
        m_Server->Start("127.0.0.1", 0);
        for (int i = 0; i < bundles; ++i) {
            urls.push_back(m_Server->BaseUrl() + "/bundles/bundle_" + std::to_string(i) + ".zip");
        }
    }

    std::filesystem::path m_Dir;
    std::unique_ptr<devserver::CdnServer> m_Server;
};

// A missing file fails too: file_size then returns the largest unsigned value, which becomes -1 in
// the cast and matches no size.
bool CheckOutput(benchmark::State& state, const Fixture& fixture) {
    for (std::size_t i = 0; i < fixture.urls.size(); ++i) {
        std::error_code ec;
        if (static_cast<std::int64_t>(std::filesystem::file_size(fixture.OutFile(i), ec)) !=
            fixture.sizes[i]) {
            state.SkipWithError("a bundle arrived with the wrong size");
            return false;
        }
    }
    return true;
}

// Pumped once per 60 fps frame, as the game's frame loop does while it shows the update. Each pump is
// timed: the longest one and those over a frame are what a player sees as stutter.
void BM_Download(benchmark::State& state) {
    auto& fixture = Fixture::Get(static_cast<int>(state.range(0)));
    const auto frame = std::chrono::microseconds(16667);
    double longestMs = 0.0;
    std::int64_t slowPumps = 0;
    std::int64_t pumps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fixture.ClearOutput();
        state.ResumeTiming();
        // A new client in each iteration, so none starts with connections left open by the one
        // before. Creating and destroying it is part of the time.
        platform::HttpClient client;
        for (std::size_t i = 0; i < fixture.urls.size(); ++i)
            client.Download(fixture.urls[i], fixture.OutFile(i));
        // Deadlines advance by a fixed frame rather than from the end of each pump, so a slow pump
        // shortens the following sleep. Once behind, sleep_until returns at once until the
        // schedule is caught up.
        auto next = std::chrono::steady_clock::now();
        while (!client.Idle()) {
            const auto start = std::chrono::steady_clock::now();
            client.Pump();
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            longestMs = std::max(longestMs, ms);
            slowPumps += ms > kFrameMs ? 1 : 0;
            ++pumps;
            next += frame;
            std::this_thread::sleep_until(next);
        }
        state.PauseTiming();
        CheckOutput(state, fixture);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kTotalBytes);
    // These cover the whole run, not one iteration: the longest pump is the maximum and the other
    // two are totals.
    state.counters["longest_pump_ms"] = longestMs;
    state.counters["pumps_over_frame"] = static_cast<double>(slowPumps);
    state.counters["pumps"] = static_cast<double>(pumps);
}

// The curl command fetching the same files, four at a time.
void BM_Download_Baseline(benchmark::State& state) {
    auto& fixture = Fixture::Get(static_cast<int>(state.range(0)));
    // Four parallel transfers match the client's default. With --fail an HTTP error gives a
    // non-zero exit status, which is checked below.
    std::vector<std::string> args = {"curl",   "--silent",   "--show-error",   "--no-progress-meter",
                                     "--fail", "--parallel", "--parallel-max", "4"};
    for (std::size_t i = 0; i < fixture.urls.size(); ++i) {
        args.push_back("--output");
        args.push_back(fixture.OutFile(i).string());
        args.push_back(fixture.urls[i]);
    }
    // Filled only after args is complete, because the pointers refer to its strings and another
    // push_back could move them. The list has to end with a null pointer.
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        fixture.ClearOutput();
        state.ResumeTiming();
        pid_t pid = -1;
        // Looks curl up in PATH and returns an error number, not -1, on failure. Starting the
        // process counts in the baseline's time.
        if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("cannot run curl");
            break;
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // The exit status is meaningful only after a normal exit, so an end by signal counts as a
        // failure as well.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("curl failed");
        state.PauseTiming();
        CheckOutput(state, fixture);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kTotalBytes);
}

// Wall-clock time, because the main thread sleeps through much of the transfer and its CPU time
// would hide the wait. Two fixed iterations limit each case to 400 MB.
BENCHMARK(BM_Download)
    ->Arg(4)
    ->Arg(40)
    ->Arg(400)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);
// The same sizes, clock and iteration count as above, so each result has a direct counterpart.
// Here the work happens in a child process, which this process's CPU time would leave out.
BENCHMARK(BM_Download_Baseline)
    ->Arg(4)
    ->Arg(40)
    ->Arg(400)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
