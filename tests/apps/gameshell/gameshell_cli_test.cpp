// The gameshell program as a user runs it: argument and settings errors give a clear message and a
// non-zero exit; the demo runs to "Login" and exits 0.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/shell/log_test_support.h"

namespace {

namespace fs = std::filesystem;

// The code stays -1 when the pipe cannot be opened or the shell does not end by a normal exit.
// Real exit codes lie between 0 and 255, so -1 is never mistaken for one.
struct Result {
    int code = -1;
    std::string output;
};

// The command goes through a shell, so args is split at spaces as on a command line. Stderr is
// joined to stdout, because the tests search error messages and normal output as one text. Without
// GS_BINARY_DIR the program is looked for below the working directory.
Result RunGameshell(const std::string& args) {
    const char* bin = std::getenv("GS_BINARY_DIR");
    const std::string command = std::string(bin ? bin : ".") + "/apps/gameshell/gameshell " + args + " 2>&1";
    Result r;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return r;
    // A line longer than 4095 characters arrives in pieces and is joined again in output. The loop
    // reads to the end of the stream before pclose: closing earlier could end the program with
    // SIGPIPE and hide its own exit code.
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe)) r.output += buffer.data();
    // pclose gives a wait status, not an exit code: on Linux an exit with 3 arrives as 768 and
    // needs WEXITSTATUS to become 3 again.
    const int status = ::pclose(pipe);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string DemoDir() {
    const char* root = std::getenv("GS_SOURCE_DIR");
    return (fs::path(root ? root : ".") / "demo/app").string();
}

TEST(GameshellCliTest, Cases) {
    // Rows built on common share this folder as their data dir and run in table order. The two
    // privacy rows take subfolders of their own, so no earlier row has left anything there.
    logtest::TempDir data("cli");
    const fs::path broken = data / "broken.json";
    const fs::path unknown = data / "unknown.json";
    const fs::path refuse = data / "refuse.json";
    const fs::path ask = data / "ask.json";
    // Each stream is a temporary that closes at the end of its statement, so the text is on disk
    // before the program is started. This one breaks off after the colon and is therefore not
    // valid JSON.
    std::ofstream(broken) << "{\"privacy\": ";
    std::ofstream(unknown) << R"({"taptap": {"age": 16}})";
    std::ofstream(refuse) << R"({"privacy": {"answer": "refuse"}})";
    std::ofstream(ask) << R"({"privacy": {"answer": "ask"}})";
    const std::string common = "run --app-dir " + DemoDir() + " --data-dir " + data.path().string();
    const std::string badScript = (data.path() / "bad.jsonl").string();
    {
        std::FILE* f = std::fopen(badScript.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(
            "{\"frame\": 1, \"action\": \"tap\", \"pos\": [1, 2]}\n{\"frame\": 2, \"action\": \"tap\"}\n", f);
        std::fclose(f);
    }
    const std::string goodScript = (data.path() / "good.jsonl").string();
    std::ofstream(goodScript) << "{\"frame\": 1, \"action\": \"tap\", \"pos\": [1, 2]}\n";
    logtest::TempDir conf("cli_settings");
    const fs::path overflow = conf.path() / "overflow.json";
    std::ofstream(overflow) << "{\n  \"screen\": {\"width\": 1e400}\n}\n";
    struct Case {
        const char* name;
        std::string args;
        bool ok;           // exit 0
        int code;          // expected code when not ok (0: any non-zero)
        const char* says;  // part of the output
    };
    // Rows about settings and scenario files expect exit code 3, and the fail-fast row expects 4.
    // Wrong arguments, input scripts, the automation address and the audio file leave code at 0,
    // which accepts any failure. The text in says must be specific enough to prove that the
    // intended check fired.
    const Case cases[] = {
        {"help", "--help", true, 0, "run"},
        {"run help", "run --help", true, 0, "--auto-confirm"},
        {"no subcommand", "", false, 0, "subcommand"},
        {"missing folders", "run", false, 0, "--app-dir"},
        {"unknown clock", common + " --clock fast --frames 1", false, 0, "--clock"},
        {"frames and seconds together", common + " --frames 1 --seconds 1", false, 0, "excludes"},
        {"app folder that does not exist", "run --app-dir /nonexistent/x --data-dir " + data.path().string(),
         false, 0, "--app-dir"},
        {"malformed secret key", common + " --set SECRET_KEY=abc --frames 1", false, 3, "SECRET_KEY"},
        {"malformed project code and CDN URL, both named",
         common + " --set PROJECT_CODE=12 --set CDN_BASE_URL=x", false, 3, "CDN_BASE_URL"},
        {"an input script line that does not parse stops the run before it starts",
         common + " --clock virtual --frames 1 --input " + badScript, false, 0,
         "bad.jsonl:2: missing \"pos\""},
        {"every input script is checked, not only the first",
         common + " --clock virtual --frames 1 --input " + goodScript + " --input " + badScript, false, 0,
         "bad.jsonl:2: missing \"pos\""},
        {"two input scripts play side by side",
         common + " --clock virtual --frames 3 --input " + goodScript + " --input " + goodScript, true, 0,
         "gameshell: 3 frames"},
        {"an input script that cannot be read", common + " --frames 1 --input /nonexistent/in.jsonl", false,
         0, "/nonexistent/in.jsonl: cannot read"},
        {"an automation address that is not one", common + " --frames 1 --automation nohost:1", false, 0,
         "the host must be an IPv4 address"},
        {"an audio file that cannot be written",
         common + " --clock virtual --frames 5 --audio-out /nonexistent-dir/o.wav", false, 0,
         "cannot write the audio file /nonexistent-dir/o.wav"},
        {"unknown audio output", common + " --audio speaker --frames 1", false, 0, "--audio"},
        {"settings file with a number out of range, named with its key",
         common + " --settings " + overflow.string() + " --frames 1", false, 3,
         "overflow.json': invalid JSON at line 2, column 27, key screen.width: number overflow"},
        {"a Blowfish key that cannot be used stops the start, not the encryption",
         common + " --set network.blowfish_key=zz --frames 1", false, 3, "network.blowfish_key"},
        {"a frame limit below one byte", common + " --set network.max_frame_bytes=-1 --frames 1", false, 3,
         "network.max_frame_bytes"},
        {"a version code that is not a number", common + " --set app.version_code=x --frames 1", false, 3,
         "app.version_code"},
        {"a screen of no pixels", common + " --set screen.width=0 --frames 1", false, 3, "screen.width"},
        {"with fail-fast, scripts that cannot start end the run with their code",
         common + " --clock virtual --fail-fast --set lua.plugin_path=/nonexistent/libplugin.so", false, 4,
         "the scripts did not start"},
        {"without fail-fast the same run goes on to its end",
         common + " --clock virtual --frames 120 --set lua.plugin_path=/nonexistent/libplugin.so", true, 0,
         "120 frames"},
        {"the demo walks to Login", common + " --clock virtual --frames 600 --log-level warning", true, 0,
         "scene \"Login\""},
        {"scenario that is not JSON: the file is named", common + " --device-scenario " + broken.string(),
         false, 3, "broken.json: not valid JSON"},
        {"scenario with an unknown key: the key is named", common + " --device-scenario " + unknown.string(),
         false, 3, "\"taptap.age\": unknown key"},
        {"scenario setting naming a missing file", common + " --set sdk.scenario=/nonexistent/s.json", false,
         3, "/nonexistent/s.json: cannot be read"},
        {"privacy refused on the first launch: the run quits in the update scene",
         "run --app-dir " + DemoDir() + " --data-dir " + (data / "fresh").string() +
             " --clock virtual --frames 400 --device-scenario " + refuse.string(),
         true, 0, "Application.Quit"},
        {"privacy left to the player: the dialog is confirmed and the run walks to Login",
         "run --app-dir " + DemoDir() + " --data-dir " + (data / "asked").string() +
             " --clock virtual --frames 300 --auto-confirm --device-scenario " + ask.string(),
         true, 0, "scene \"Login\""},
    };
    // The checks are EXPECT, so one failing row does not stop the later ones, and the trace adds
    // the row's name to each failure.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = RunGameshell(c.args);
        if (c.ok) {
            EXPECT_EQ(r.code, 0) << r.output;
        } else {
            EXPECT_NE(r.code, 0) << r.output;
            // With ok false, a code of 0 cannot mean success, so it is free to stand for "not
            // pinned down".
            if (c.code) {
                EXPECT_EQ(r.code, c.code) << r.output;
            }
        }
        // This also guards the failure rows: a program that cannot be started gives a non-zero
        // code from the shell (127 when it is not found), but not the expected text.
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    }
}

TEST(GameshellCliTest, SecretsNeverReachTheConsole) {
    logtest::TempDir data("cli");
    const std::string secret(63, 'a');  // one short: rejected, and not quoted
    const Result r = RunGameshell("run --app-dir " + DemoDir() + " --data-dir " + data.path().string() +
                                  " --set SECRET_KEY=" + secret + " --frames 1");
    // Code 3 proves that the run got as far as rejecting the key. Without it, a program that never
    // started would pass the search below with no secret in its output.
    EXPECT_EQ(r.code, 3);
    EXPECT_EQ(r.output.find(secret), std::string::npos) << r.output;
}

}  // namespace
