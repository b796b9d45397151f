// gameshell run with a renderer: screenshots offscreen, the window under a virtual X server (started here)
// drawing the same pixels, and the failures that must end the run with a message.
#include <gtest/gtest.h>
#include <signal.h>
#include <stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "support/temp_dir.h"

namespace {
namespace fs = std::filesystem;

struct Result {
    int code = -1;
    std::string output;
};

// env holds arguments for the env command: assignments such as DISPLAY=:95, or options such as -u
// NAME that remove a variable. Options have to come before assignments, so this text stands ahead
// of ASAN_OPTIONS. It may be empty.
Result RunGameshell(const std::string& env, const std::string& args) {
    const char* bin = std::getenv("GS_BINARY_DIR");
    // The sanitizer's leak scan at exit can crash stopping Mesa's threads (the EGL display is never
    // terminated) when the client runs under this test; the in-process render tests keep the leak check.
    const std::string command = "env " + env + " ASAN_OPTIONS=detect_leaks=0 " +
                                std::string(bin ? bin : ".") + "/apps/gameshell/gameshell " + args + " 2>&1";
    Result r;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return r;
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe)) r.output += buffer.data();
    const int status = ::pclose(pipe);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Each run gets its own data folder from the caller, so no run sees what another one stored. The
// wording of the last string matters: one test below finds "--frames 6 --log-level error" in it
// and replaces it.
std::string Common(const fs::path& data) {
    const char* root = std::getenv("GS_SOURCE_DIR");
    return "run --app-dir " + (fs::path(root ? root : ".") / "demo/app").string() + " --data-dir " +
           data.string() +
           " --clock virtual --frames 6 --log-level error --set screen.width=320 --set screen.height=180";
}

// Four bytes per pixel, row after row; 320x180 gives 230400 bytes. rgba stays empty when the file
// could not be loaded.
struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
};

Picture Load(const fs::path& p) {
    Picture pic;
    int comp = 0;
    // The last argument asks for four channels whatever the file holds, so the size computed below
    // fits and two pictures can be compared byte by byte. comp only receives the channel count of
    // the file.
    unsigned char* d = stbi_load(p.string().c_str(), &pic.w, &pic.h, &comp, 4);
    if (d) pic.rgba.assign(d, d + static_cast<std::size_t>(pic.w) * pic.h * 4), stbi_image_free(d);
    return pic;
}

TEST(RenderCliTest, ScreenshotsAndTheirFailures) {
    testsupport::TempDir data("render_cli");
    const fs::path shot = data.path() / "shot.png";
    // Four shots in one run: by frame number on the last frame and on an earlier one, and by scene
    // name plus seconds. Six frames do not reach Login, so the last shot never falls due; the run
    // must still exit with 0 and leave no file for it.
    Result r = RunGameshell("", Common(data.path() / "d1") + " --screenshot 6:" + shot.string() +
                                    " --screenshot 3:" + (data.path() / "early.png").string() +
                                    " --screenshot Splash+0.1:" + (data.path() / "splash.png").string() +
                                    " --screenshot Login+1:" + (data.path() / "never.png").string());
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_TRUE(fs::exists(data.path() / "splash.png"));
    EXPECT_FALSE(fs::exists(data.path() / "never.png"));
    EXPECT_NE(r.output.find("gameshell: scene \"Splash\": "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("rendered 6 frames at 320x180"), std::string::npos) << r.output;
    const Picture pic = Load(shot);
    EXPECT_EQ(pic.w, 320);
    EXPECT_EQ(pic.h, 180);
    EXPECT_TRUE(fs::exists(data.path() / "early.png"));

    // An interval of 2 over 6 frames falls on 2, 4 and 6, and the file name carries the frame
    // number padded to six digits. The test does not create the folder itself.
    r = RunGameshell("", Common(data.path() / "d2") + " --screenshot-every 2 --screenshot-dir " +
                             (data.path() / "every").string());
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_TRUE(fs::exists(data.path() / "every/frame-000002.png"));
    EXPECT_TRUE(fs::exists(data.path() / "every/frame-000006.png"));

    r = RunGameshell("", Common(data.path() / "d3") + " --screenshot 2:/nonexistent-dir/x.png");
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.output.find("/nonexistent-dir/x.png"), std::string::npos) << r.output;

    // In turn: no colon at all, a delay that is not a number, no scene name, and a negative delay.
    // Each must be refused with a message that shows the expected form.
    for (const char* bad : {"nonsense", "Login+soon:x.png", "+1:x.png", "Login+-1:x.png"}) {
        r = RunGameshell("", Common(data.path() / "d4") + " --screenshot " + bad);
        EXPECT_NE(r.code, 0) << bad;
        EXPECT_NE(r.output.find(":FILE.png"), std::string::npos) << bad << ": " << r.output;
    }

    // Splash hands over to Update at 3.5 s: a shot due later in Splash would show Update.
    std::string longer = Common(data.path() / "d6");
    // 28 is the exact length of the text searched for. If Common changes its wording, find returns
    // npos and replace throws std::out_of_range, so both places have to change together.
    longer.replace(longer.find("--frames 6 --log-level error"), 28, "--frames 300 --log-level warning");
    // With the change of scene at 3.5 s, Splash+4.5 can never fall due, while Update+0.5 falls at
    // about 4 s. The missed shot is reported but is no failure: the exit code stays 0.
    r = RunGameshell("", longer + " --screenshot Splash+4.5:" + (data.path() / "left.png").string() +
                             " --screenshot Update+0.5:" + (data.path() / "update.png").string());
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_FALSE(fs::exists(data.path() / "left.png"));
    EXPECT_NE(r.output.find("left.png) not taken: the scene was left first"), std::string::npos) << r.output;
    EXPECT_TRUE(fs::exists(data.path() / "update.png")) << r.output;

    // Both variables are removed, so the run finds neither an X nor a Wayland display even when
    // the tests are started from a desktop session.
    r = RunGameshell("-u DISPLAY -u WAYLAND_DISPLAY", Common(data.path() / "d5") + " --window");
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.output.find("no display"), std::string::npos) << r.output;
}

TEST(RenderCliTest, WindowUnderXvfbDrawsWhatOffscreenDraws) {
    if (std::system("command -v Xvfb > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "Xvfb is not installed (./x deps)";
    testsupport::TempDir data("render_window");
    // A display number of our own, free of other runs.
    int display = 0;
    // The search starts between 90 and 189 depending on the process id, so parallel test programs
    // tend to begin at different numbers; process 12345 starts at 135. A number counts as free
    // only if neither its socket nor its lock file exists.
    for (int n = 90 + getpid() % 100;; ++n)
        if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) &&
            !fs::exists("/tmp/.X" + std::to_string(n) + "-lock")) {
            display = n;
            break;
        }
    const pid_t xvfb = fork();
    ASSERT_GE(xvfb, 0);
    // The child does nothing but silence stderr and become Xvfb. If exec fails it leaves through
    // _exit, since exit would run the test program's own exit handlers and flush its copied output
    // buffers a second time.
    if (xvfb == 0) {
        const std::string d = ":" + std::to_string(display);
        std::freopen("/dev/null", "w", stderr);
        execlp("Xvfb", "Xvfb", d.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    // The server is taken as ready once its socket appears. Polling every 50 ms keeps the wait
    // short, and the steady clock keeps the limit of 20 s independent of changes to the system
    // time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists("/tmp/.X11-unix/X" + std::to_string(display))) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "Xvfb did not start on :" << display;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const fs::path win = data.path() / "window.png", off = data.path() / "offscreen.png";
    // The dummy audio driver lets the window run work on a machine with no sound device.
    const Result w = RunGameshell("SDL_AUDIODRIVER=dummy DISPLAY=:" + std::to_string(display),
                                  Common(data.path() / "w") + " --window --screenshot 6:" + win.string());
    const Result o =
        RunGameshell("", Common(data.path() / "o") + " --render offscreen --screenshot 6:" + off.string());
    // The server is stopped and reaped before the results are asserted, because a failing ASSERT
    // leaves the test at once and would leave Xvfb running.
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
    ASSERT_EQ(w.code, 0) << w.output;
    ASSERT_EQ(o.code, 0) << o.output;
    EXPECT_NE(w.output.find("rendered 6 frames at 320x180"), std::string::npos) << w.output;
    const Picture a = Load(win), b = Load(off);
    // Equal sizes are required first: the loop below takes its length from a and uses the same
    // index in b.
    ASSERT_EQ(a.w, b.w);
    ASSERT_EQ(a.h, b.h);
    // Counts channel values, not pixels, that differ by more than 2 out of 255: 100 against 102
    // passes, 100 against 103 counts. The allowance is for rounding between the two ways of
    // drawing.
    long differing = 0;
    for (std::size_t i = 0; i < a.rgba.size(); ++i)
        differing += std::abs(int(a.rgba[i]) - int(b.rgba[i])) > 2;
    EXPECT_EQ(differing, 0) << "the window draws the same pixels as offscreen";
}

}  // namespace
