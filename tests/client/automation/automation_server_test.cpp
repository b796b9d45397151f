// The automation port on loopback: many clients at once, one that never reads, addresses and tokens.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "client/automation/automation_server.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"

namespace automation {
namespace {

// Opens a blocking TCP connection to the loopback address and returns its descriptor, or -1 when
// the connection fails. The caller owns the descriptor and has to close it.
int Connect(std::uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        // The socket exists even when connecting failed, so it is closed here before the error
        // value replaces it.
        close(fd);
        return -1;
    }
    return fd;
}

// The newline ends a command on the wire. MSG_NOSIGNAL turns a write to a closed connection into a
// failed check here, where SIGPIPE would otherwise end the whole test program.
void SendLine(int fd, const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(send(fd, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
}

// Runs frames until a whole line arrived on fd (non-blocking reads between frames); empty when none did.
std::string ReadLine(platform::World& world, int fd, int maxFrames = 2000) {
    std::string got;
    char c;
    world.RunUntil(
        [&] {
            // Reading one byte at a time stops exactly behind the newline, so a following reply
            // stays in the socket for the next ReadLine call. With no data recv returns -1, the
            // loop ends and another frame runs.
            while (recv(fd, &c, 1, MSG_DONTWAIT) == 1) {
                if (c == '\n') return true;
                got += c;
            }
            return false;
        },
        maxFrames);
    // The newline itself is not part of the result. When the frames run out, this is whatever had
    // arrived by then.
    return got;
}

TEST(AutomationServer, AddressesParse) {
    struct Case {
        const char* text;
        bool ok;
        const char* address;
        int port;
    } cases[] = {
        {"", true, "127.0.0.1", 47800},        {"9000", true, "127.0.0.1", 9000},
        {":0", true, "127.0.0.1", 0},          {"0.0.0.0:81", true, "0.0.0.0", 81},
        {"10.1.2.3", true, "10.1.2.3", 47800}, {"host:1", false, "", 0},
        {"1.2.3.4:70000", false, "", 0},       {"1.2.3.4:x", false, "", 0},
    };
    for (const Case& c : cases) {
        AutomationOptions o;
        o.port = 47800;
        std::string error;
        EXPECT_EQ(AutomationServer::ParseAddress(c.text, o, error), c.ok) << c.text;
        // A refused text must come with an error message. Address and port are not compared then,
        // so the cases leave them blank. Refused are a host name, a port above 65535 and a port
        // that is not a number.
        if (!c.ok) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(o.address, c.address) << c.text;
        EXPECT_EQ(o.port, c.port) << c.text;
    }
}

TEST(AutomationServer, HundredClientsAndOneThatNeverReadsLeaveTheFrameLoopRunning) {
    platform::World world;
    world.SetClock(platform::ClockMode::Virtual);
    // The 200 objects make each hierarchy reply long, so that unread replies pile up quickly: 400
    // requests ask for 80,000 object entries.
    for (int i = 0; i < 200; ++i) platform::SceneObject::CreateObject("Object" + std::to_string(i));
    AutomationOptions options;
    // The limit is 1,048,576 bytes of unsent replies for one client. It is set low enough here for
    // the client that never reads to pass it.
    options.maxPendingBytes = 1u << 20;
    AutomationServer server(options);
    std::vector<int> clients;
    for (int i = 0; i < 100; ++i) {
        const int fd = Connect(server.port());
        ASSERT_GE(fd, 0) << "client " << i;
        clients.push_back(fd);
    }
    // The connections are made without running a frame; the server takes them in while the world
    // steps, so the count has to be waited for.
    ASSERT_TRUE(world.RunUntil([&] { return server.clientCount() == 100; }, 5000)) << server.clientCount();
    // Client 0 asks for the whole tree again and again and never reads a reply.
    for (int i = 0; i < 400; ++i) SendLine(clients[0], "{\"cmd\": \"hierarchy\"}");
    EXPECT_TRUE(world.RunUntil([&] { return server.clientCount() == 99; }, 5000))
        << "the client that does not read is dropped";
    // Starts at 1 because client 0 has been dropped. Each remaining client must still get its own
    // answer, which the echoed id ties to its request.
    for (std::size_t i = 1; i < clients.size(); ++i) {
        SendLine(clients[i], "{\"id\": " + std::to_string(i) + ", \"cmd\": \"status\"}");
        const std::string reply = ReadLine(world, clients[i]);
        EXPECT_NE(reply.find("\"id\":" + std::to_string(i)), std::string::npos) << reply;
        EXPECT_NE(reply.find("\"ok\":true"), std::string::npos) << reply;
    }
    // Client 0 is closed here too: the server dropped its side, but this descriptor still belongs
    // to the test.
    for (int fd : clients) close(fd);
    EXPECT_TRUE(world.RunUntil([&] { return server.clientCount() == 0; }, 5000));
}

TEST(AutomationServer, TokenGuardsEveryConnection) {
    platform::World world;
    world.SetClock(platform::ClockMode::Virtual);
    AutomationOptions options;
    options.token = "s3cret";
    AutomationServer server(options);
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::vector<std::string> replies;  // parts of the replies in order
        bool closed;
    } cases[] = {
        {"right token",
         {"{\"cmd\": \"auth\", \"token\": \"s3cret\"}", "{\"cmd\": \"status\"}"},
         {"\"ok\":true", "\"frame\""},
         false},
        {"wrong token", {"{\"cmd\": \"auth\", \"token\": \"guess\"}"}, {"wrong token"}, true},
        {"no token", {"{\"cmd\": \"status\"}"}, {"authenticate first"}, true},
    };
    // All cases use the same server, and the one with the right token comes first. The last case
    // is still refused, so a login counts for its own connection and not for those opened later.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int fd = Connect(server.port());
        ASSERT_GE(fd, 0);
        // Every line is sent before a frame runs, so the server finds the login and the command
        // behind it together and has to answer them in order.
        for (const auto& line : c.lines) SendLine(fd, line);
        for (const auto& part : c.replies)
            EXPECT_NE(ReadLine(world, fd).find(part), std::string::npos) << part;
        if (c.closed) {
            char b;
            // recv returns 0 only when the other side has closed the connection; on an open one
            // without data it returns -1, and the wait goes on.
            EXPECT_TRUE(world.RunUntil([&] { return recv(fd, &b, 1, MSG_DONTWAIT) == 0; }, 5000))
                << "the connection is closed";
        }
        close(fd);
    }
}

}  // namespace
}  // namespace automation
