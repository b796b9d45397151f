// Exec to the first frame, as a whole process: `gameshell run` on the demo's application folder under the
// virtual clock for one frame (no window, no sound), against the exec of a program that does nothing, so
// the ratio counts what the client's start costs in bare execs on the same machine at the same moment.
// The libraries it loads at exec (and those it must not: libcurl, SDL2, libsndfile) dominate that cost.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Runs argv to its end with its output thrown away; false when it could not run or failed.
bool Run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// One persistent data folder for every run, so each run after the first finds it as a returning player.
const std::filesystem::path& DataDir() {
    static const std::filesystem::path dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "gs-startup-bench-XXXXXX").string();
        const char* made = ::mkdtemp(pattern.data());
        return std::filesystem::path(made ? made : "");
    }();
    return dir;
}

void BM_ExecToFirstFrame(benchmark::State& state) {
    if (DataDir().empty()) {
        state.SkipWithError("cannot make a data folder");
        return;
    }
    const std::vector<std::string> args = {
        GS_GAMESHELL,       "run",     "--app-dir", GS_DEMO_APP_DIR, "--data-dir",
        DataDir().string(), "--clock", "virtual",   "--frames",      "1"};
    for (auto _ : state) {
        if (!Run(args)) {
            state.SkipWithError("gameshell run failed");
            break;
        }
    }
}

void BM_ExecToFirstFrame_Baseline(benchmark::State& state) {
    for (auto _ : state) {
        if (!Run({"/bin/true"})) {
            state.SkipWithError("cannot run /bin/true");
            break;
        }
    }
}

BENCHMARK(BM_ExecToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExecToFirstFrame_Baseline)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::filesystem::remove_all(DataDir());
    benchmark::Shutdown();
    return 0;
}
