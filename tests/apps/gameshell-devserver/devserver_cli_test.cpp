// The gameshell-devserver program: prints its bound address, serves with the faults from its command line,
// stops cleanly on SIGTERM and refuses bad arguments.
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>
#include "support/temp_dir.h"

extern char** environ;

namespace {

struct Process {
    pid_t pid = -1;
    int out = -1;  // read end of its stdout
};

// stderr (the request log) goes to a file so a chatty server never blocks on a full pipe.
Process Spawn(const std::vector<std::string>& args, const std::filesystem::path& log) {
    int pipeFds[2];
    // With O_CLOEXEC the child keeps only the stdout copy that the dup2 action makes, and
    // processes spawned later inherit neither end. If the pipe can't be made, the default Process
    // goes back with pid and out both -1, which the tests catch by checking that pid is above 0.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::vector<char*> argv;
    std::string program = GS_DEVSERVER_PATH;
    argv.push_back(program.data());
    // posix_spawn wants mutable, null-terminated strings, so argv points into these copies.
    // Neither program nor copies may be resized or destroyed before the spawn call returns.
    std::vector<std::string> copies = args;
    for (auto& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    Process process;
    // posix_spawn returns an error number and leaves the pid unspecified on failure, so -1 is put
    // back by hand.
    if (posix_spawn(&process.pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        process.pid = -1;
    // The parent's write end must be closed next. While it stays open, a read after the child has
    // exited would block forever instead of reporting end of file.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    process.out = pipeFds[0];
    return process;
}

// Reads one byte at a time so that nothing past the newline is taken from the pipe, and a second
// call gets the next line. End of file or a read error ends the line too, so a process that
// printed nothing gives "".
std::string ReadLine(int fd) {
    std::string line;
    char c;
    while (::read(fd, &c, 1) == 1 && c != '\n') line += c;
    return line;
}

// Gives -1 when the process was ended by a signal. That is how the tests tell a handled SIGTERM,
// which exits with 0, from one that simply killed the server.
int WaitExit(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class DevserverCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(m_Dir / "cdn");
        std::ofstream(m_Dir / "cdn" / "version_1.2.txt") << "1.2.37";
    }
    // m_Tmp has to be declared before m_Dir, whose initializer reads its path.
    testsupport::TempDir m_Tmp{"gs_devcli"};
    std::filesystem::path m_Dir = m_Tmp.path();
};

TEST_F(DevserverCliTest, PrintsItsAddressServesAndStopsOnSigterm) {
    Process server = Spawn({"--http", "127.0.0.1:0", "--cdn-root", (m_Dir / "cdn").string(), "--fault",
                            "/version_1.2.txt:fail=1"},
                           m_Dir / "log.txt");
    ASSERT_GT(server.pid, 0);
    // Blocks until the server has announced its address, so no sleep or retry is needed before
    // connecting. Port 0 on the command line lets the kernel pick a free port, and this line is
    // where the test learns which one.
    const std::string line = ReadLine(server.out);
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, std::regex(R"(http: 127\.0\.0\.1:(\d+))"))) << line;
    httplib::Client client("127.0.0.1", std::stoi(match[1]));
    auto failed = client.Get("/version_1.2.txt");
    // The result is true as soon as a response of whatever status arrives, so this separates a
    // lost connection from the 503 that is expected. The rule fail=1 covers the first request
    // only, and the second one gets the file.
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, 503);
    auto served = client.Get("/version_1.2.txt");
    ASSERT_TRUE(served);
    EXPECT_EQ(served->status, 200);
    EXPECT_EQ(served->body, "1.2.37");

    ::kill(server.pid, SIGTERM);
    // The log is read only after the process has ended, when it can write no more to it.
    EXPECT_EQ(WaitExit(server.pid), 0);
    ::close(server.out);
    std::ifstream log(m_Dir / "log.txt");
    const std::string logText((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(logText.find("GET /version_1.2.txt 503"), std::string::npos) << logText;
    EXPECT_NE(logText.find("GET /version_1.2.txt 200"), std::string::npos) << logText;
}

TEST_F(DevserverCliTest, RunsTheGameServerBesideTheCdn) {
    Process server =
        Spawn({"--http", "127.0.0.1:0", "--cdn-root", (m_Dir / "cdn").string(), "--tcp", "127.0.0.1:0"},
              m_Dir / "log.txt");
    ASSERT_GT(server.pid, 0);
    std::smatch match;
    const std::string http = ReadLine(server.out);
    EXPECT_TRUE(std::regex_match(http, std::regex(R"(http: 127\.0\.0\.1:\d+)"))) << http;
    // The addresses come in a fixed order, http first and then tcp, one per line.
    const std::string tcp = ReadLine(server.out);
    ASSERT_TRUE(std::regex_match(tcp, match, std::regex(R"(tcp: 127\.0\.0\.1:(\d+))"))) << tcp;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(std::stoi(match[1])));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A completed connect is all that is asked of the game server here; no message is sent.
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
    ::kill(server.pid, SIGTERM);
    EXPECT_EQ(WaitExit(server.pid), 0);
    ::close(server.out);
}

TEST_F(DevserverCliTest, RefusesBadArguments) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
    };
    const std::string root = (m_Dir / "cdn").string();
    const Case cases[] = {
        {"nothing to serve", {}},
        {"no CDN root", {"--http", "127.0.0.1:0"}},
        {"missing CDN root", {"--http", "127.0.0.1:0", "--cdn-root", root + "/none"}},
        {"bad address", {"--http", "127.0.0.1", "--cdn-root", root}},
        {"bad fault", {"--http", "127.0.0.1:0", "--cdn-root", root, "--fault", "/a:explode"}},
        {"bad game server address", {"--tcp", "127.0.0.1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Process process = Spawn(c.args, m_Dir / "log.txt");
        ASSERT_GT(process.pid, 0);
        EXPECT_NE(WaitExit(process.pid), 0);
        // Output printed before the exit would still be in the pipe, so an empty line shows that
        // no address was announced before the refusal.
        EXPECT_EQ(ReadLine(process.out), "");
        ::close(process.out);
    }
}

}  // namespace
