// Fault rules as the command line and the control endpoint give them, and how requests are counted.
#include <gtest/gtest.h>

#include "gameshell-devserver/fault_rules.h"
#include "gameshell-devserver/listen_address.h"

namespace {

using devserver::FaultRule;
using devserver::FaultSet;

TEST(FaultRulesTest, ParsesCommandLineFaults) {
    // Sets every option at once to a value of its own, so a mix-up between two keys would show.
    // wrong_bytes is a bare flag without a value.
    const FaultRule rule =
        devserver::ParseFaultOption("/bundles/*:fail=2,fail_status=500,cut_after=1024,wrong_bytes,times=3");
    EXPECT_EQ(rule.path, "/bundles/*");
    EXPECT_EQ(rule.fail, 2);
    EXPECT_EQ(rule.failStatus, 500);
    EXPECT_EQ(rule.cutAfter, 1024);
    EXPECT_TRUE(rule.wrongBytes);
    EXPECT_EQ(rule.times, 3);

    struct Case {
        const char* name;
        const char* text;
    };
    // Each text breaks one rule of the syntax, and all of them must end in std::invalid_argument.
    // A fail_status of 200 is refused because a failing request has to answer with an error.
    const Case invalid[] = {
        {"no path", ":fail=1"},
        {"no colon", "/a.zip"},
        {"unknown key", "/a.zip:boom=1"},
        {"not a number", "/a.zip:fail=many"},
        {"status not an error", "/a.zip:fail=1,fail_status=200"},
        {"negative count", "/a.zip:fail=-1"},
    };
    for (const auto& c : invalid) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(devserver::ParseFaultOption(c.text), std::invalid_argument);
    }
}

TEST(FaultRulesTest, FirstMatchingRuleDecidesAndCountsItsRequests) {
    FaultSet faults;
    // The order matters, since "*" matches /a.zip as well and would win if it came first.
    faults.Set({devserver::ParseFaultOption("/a.zip:fail=1,cut_after=10,times=1"),
                devserver::ParseFaultOption("*:delay_ms=5")});
    struct Step {
        const char* path;
        bool fail;
        std::int64_t cutAfter;
        int delayMs;
    };
    // Where no fault applies, cutAfter is -1 and delayMs is 0. The steps share one FaultSet and
    // build on each other's counts, so they can't be reordered.
    const Step steps[] = {
        {"/a.zip", true, -1, 0},   // the failing request
        {"/a.zip", false, 10, 0},  // the one faulty request after it
        {"/a.zip", false, -1, 0},  // spent: plain (the wildcard rule is not consulted)
        {"/b.zip", false, -1, 5},  // other paths fall through to the wildcard
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.path);
        const auto decision = faults.Decide(s.path);
        EXPECT_EQ(decision.fail, s.fail);
        EXPECT_EQ(decision.cutAfter, s.cutAfter);
        EXPECT_EQ(decision.delayMs, s.delayMs);
    }
    // A spent rule goes on counting: all three /a.zip requests land on the first rule, though only
    // two were faulty. The wildcard saw just /b.zip.
    EXPECT_EQ(faults.Rules()[0].seen, 3);
    EXPECT_EQ(faults.Rules()[1].seen, 1);
}

TEST(ListenAddressTest, ParsesHostAndPort) {
    struct Case {
        const char* text;
        const char* host;
        int port;
    };
    // Brackets around an IPv6 host are stripped, an empty host means loopback, and 65535 is the
    // highest port accepted.
    const Case cases[] = {
        {"127.0.0.1:8080", "127.0.0.1", 8080},
        {"[::1]:0", "::1", 0},
        {":0", "127.0.0.1", 0},
        {"localhost:65535", "localhost", 65535},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto address = devserver::ParseListenAddress(c.text);
        EXPECT_EQ(address.host, c.host);
        EXPECT_EQ(address.port, c.port);
    }
    // An IPv6 address without brackets is refused because its last colon can't be told from the
    // one before a port. 70000 is a number but above 65535.
    for (const char* bad : {"8080", "127.0.0.1:", "127.0.0.1:http", "127.0.0.1:70000", "::1:80"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(devserver::ParseListenAddress(bad), std::invalid_argument);
    }
}

}  // namespace
