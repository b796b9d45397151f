// The game server's command-line forms.
#include <gtest/gtest.h>

#include <stdexcept>

#include "net/devserver/tcp_command_line.h"
#include "net/devserver/tcp_faults.h"

namespace {

// Sets the expected fields by hand and compares whole structs, so a key that wrote to the wrong
// field would show up too.
TEST(DevServerFaults, ParsesEveryKey) {
    devserver::TcpFaults expected;
    expected.closeAfter = 3;
    expected.byteByByte = true;
    expected.byteDelayMs = 0;
    expected.delayMs = 20;
    expected.oversize = true;
    expected.garbage = 64;
    expected.strayIds = true;
    expected.noAccept = true;
    expected.acceptTwice = true;
    expected.closeNow = true;
    // Switches are accepted bare, as "=1" and as "=true". Some keys differ from their fields:
    // no_rsp sets noAccept, rsp_twice sets acceptTwice and close sets closeNow.
    EXPECT_EQ(devserver::ParseTcpFaults("close_after=3,byte_by_byte,byte_delay_ms=0,delay_ms=20,oversize=1,"
                                        "garbage=64,stray_ids=true,no_rsp,rsp_twice,close"),
              expected);
    EXPECT_EQ(devserver::ParseTcpFaults(""), devserver::TcpFaults{});
}

TEST(DevServerFaults, RejectsUnknownKeysAndBadValues) {
    // In order: an unknown key, a count that is no number, a negative delay, a switch value that
    // is neither true nor false, and a missing number.
    for (const char* faultText : {"explode", "close_after=x", "delay_ms=-1", "oversize=maybe", "garbage="})
        EXPECT_THROW(devserver::ParseTcpFaults(faultText), std::invalid_argument) << faultText;
}

TEST(DevServerCommandLine, ListenAddresses) {
    struct Case {
        const char* text;
        const char* ip;
        int port;
    };
    const Case cases[] = {
        {"127.0.0.1:5000", "127.0.0.1", 5000}, {":0", "127.0.0.1", 0}, {"localhost:7", "127.0.0.1", 7}};
    for (const auto& c : cases) {
        const auto a = devserver::ParseTcpListenAddress(c.text);
        EXPECT_EQ(a.ip, c.ip) << c.text;
        EXPECT_EQ(a.port, c.port) << c.text;
    }
    // These fail for a missing colon, a port above 65535, a port that is no number, and an IPv6
    // host.
    for (const char* bad : {"5000", "127.0.0.1:70000", "127.0.0.1:x", "[::1]:0"})
        EXPECT_THROW(devserver::ParseTcpListenAddress(bad), std::invalid_argument) << bad;
}

TEST(DevServerCommandLine, BlowfishKeysAreCheckedWithoutBeingQuoted) {
    // Digits may be of either case, and a trailing newline, as in text read from a file, is
    // ignored.
    EXPECT_EQ(devserver::ParseBlowfishKey("0a0B0c0D\n"), (std::vector<std::uint8_t>{0x0A, 0x0B, 0x0C, 0x0D}));
    // Three bytes is one below the minimum, seven digits leave half a byte, "zz" is not hex, and
    // the last is empty.
    for (const char* bad : {"0a0b0c", "0a0b0c0", "zz0b0c0d", ""}) {
        try {
            devserver::ParseBlowfishKey(bad);
            ADD_FAILURE() << bad;
        } catch (const std::invalid_argument& e) {
            // The message must not repeat the key. The empty input is left out because find("")
            // matches at position 0 in any string.
            if (*bad) {
                EXPECT_EQ(std::string(e.what()).find(bad), std::string::npos);
            }
        }
    }
    EXPECT_THROW(devserver::ParseBlowfishKey(std::string(114, 'a')), std::invalid_argument);  // 57 bytes
}

TEST(DevServerCommandLine, NoServerWithoutTcp) {
    // Without a listen address no server is started and the result is null, not an error.
    EXPECT_EQ(devserver::StartTcpServer(devserver::TcpCommandLine{}, nullptr), nullptr);
    devserver::TcpCommandLine cl;
    // Port 0 lets the system pick a free port, so Port() and Address() must report the bound port
    // and not the requested one.
    cl.address = "127.0.0.1:0";
    cl.blowfishKeyHex = "00112233";
    auto server = devserver::StartTcpServer(cl, nullptr);
    ASSERT_NE(server, nullptr);
    EXPECT_GT(server->Port(), 0);
    EXPECT_EQ(server->Address(), "127.0.0.1:" + std::to_string(server->Port()));
}

}  // namespace
