// The development CDN on loopback, seen by a plain HTTP client: ranges, ETags, sizes, refusals, faults and
// the control endpoints.
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "gameshell-devserver/cdn_server.h"
#include "support/temp_dir.h"

namespace {

using devserver::CdnServer;
using devserver::FaultRule;
using namespace std::chrono_literals;

using testsupport::TempDir;

// The same seed gives the same bytes on every run, as the standard fixes the output of mt19937.
// Another seed stands for another version of a file.
std::string Bytes(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string bytes(size, '\0');
    for (auto& b : bytes) b = static_cast<char>(rng() & 0xff);
    return bytes;
}

// The stream is a temporary that closes at the end of the statement, so the bytes are written out
// before the next request reads the file.
void Write(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Gives each test its own folder, a running server without fault rules, and a client. The file
// secret.txt lies beside the served root, so a path that escapes would find a real file.
class CdnServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Root = m_Dir.path() / "cdn";
        m_File = Bytes(1000, 1);
        Write(m_Root / "bundles" / "a.zip", m_File);
        Write(m_Dir.path() / "secret.txt", "secret");
        m_Server = std::make_unique<CdnServer>(devserver::CdnServerOptions{m_Root, {}, {}});
        // Port 0 lets the system pick a free one, so Port() has to be read after Start.
        m_Server->Start("127.0.0.1", 0);
        m_Client = std::make_unique<httplib::Client>("127.0.0.1", m_Server->Port());
    }

    // Returns "" when the request fails or has no ETag, so a caller that compares tags should
    // first check that it has one.
    std::string Etag() {
        auto res = m_Client->Get("/bundles/a.zip");
        return res ? res->get_header_value("ETag") : std::string();
    }
    // Sends the rules over HTTP, as an outside tool would. An array replaces the current list and
    // a single object is added to it. A failed ASSERT here leaves this helper, not the test that
    // called it.
    void SetFaults(const nlohmann::json& rules) {
        auto res = m_Client->Post("/__faults", rules.dump(), "application/json");
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200) << res->body;
    }
    // Body bytes that arrived before the connection ended, and whether the response was complete.
    std::pair<std::string, bool> Receive(const std::string& path) {
        std::string body;
        // The receiver collects the bytes as they arrive, since a connection cut early gives no
        // response object to read them from. Returning true asks for more data.
        auto res = m_Client->Get(path.c_str(), [&](const char* data, std::size_t size) {
            body.append(data, size);
            return true;
        });
        return {body, static_cast<bool>(res)};
    }

    // Declared first and so destroyed last: the client and the server are gone before the folder
    // is removed.
    TempDir m_Dir;
    std::filesystem::path m_Root;
    std::string m_File;
    std::unique_ptr<CdnServer> m_Server;
    std::unique_ptr<httplib::Client> m_Client;
};

TEST_F(CdnServerTest, AnswersRangesWithTheirExactBytes) {
    const std::string etag = Etag();
    ASSERT_FALSE(etag.empty());
    struct Case {
        const char* name;
        std::string range;
        std::string ifRange;
        int status;
        std::size_t start;
        std::size_t length;
        std::string contentRange;
    };
    // The file's last byte is 999. "bytes=-5" means the last five, from 1000 - 5 = 995; an end of
    // 5000 is clipped to 999, which leaves 100 bytes from 900; a start of 1000 is past the end and
    // gives 416. An If-Range value that is not the current ETag, or a list of ranges, falls back
    // to the whole file with 200.
    const Case cases[] = {
        {"whole file", "", "", 200, 0, 1000, ""},
        {"closed range", "bytes=10-19", "", 206, 10, 10, "bytes 10-19/1000"},
        {"open range", "bytes=990-", "", 206, 990, 10, "bytes 990-999/1000"},
        {"suffix range", "bytes=-5", "", 206, 995, 5, "bytes 995-999/1000"},
        {"end past the size", "bytes=900-5000", "", 206, 900, 100, "bytes 900-999/1000"},
        {"If-Range with the current ETag", "bytes=500-", etag, 206, 500, 500, "bytes 500-999/1000"},
        {"If-Range with an old ETag", "bytes=500-", "\"old\"", 200, 0, 1000, ""},
        {"If-Range with a date", "bytes=500-", "Wed, 21 Oct 2015 07:28:00 GMT", 200, 0, 1000, ""},
        {"several ranges", "bytes=0-1,5-6", "", 200, 0, 1000, ""},
        {"start at the size", "bytes=1000-", "", 416, 0, 0, "bytes */1000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        httplib::Headers headers;
        // An empty string in the table means that the header is not sent at all.
        if (!c.range.empty()) headers.emplace("Range", c.range);
        if (!c.ifRange.empty()) headers.emplace("If-Range", c.ifRange);
        auto res = m_Client->Get("/bundles/a.zip", headers);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
        // A missing header reads as "", so the rows with 200 also check that no Content-Range is
        // sent.
        EXPECT_EQ(res->get_header_value("Content-Range"), c.contentRange);
        EXPECT_EQ(res->get_header_value("ETag"), etag);
        if (c.status != 416) {
            EXPECT_EQ(res->get_header_value("Content-Length"), std::to_string(c.length));
            EXPECT_EQ(res->body, m_File.substr(c.start, c.length));
        }
    }
}

TEST_F(CdnServerTest, EtagStaysForTheSameFileAndChangesWithANewVersion) {
    const std::string first = Etag();
    EXPECT_EQ(Etag(), first);
    // The new version has the same size on purpose, so the length alone cannot tell the two apart.
    Write(m_Root / "bundles" / "a.zip", Bytes(1000, 2));
    // Two writes in quick succession may get the same timestamp on a coarse file system. Moving
    // the time 5 s ahead makes it differ for certain.
    std::filesystem::last_write_time(m_Root / "bundles" / "a.zip",
                                     std::filesystem::file_time_type::clock::now() + 5s);
    EXPECT_NE(Etag(), first);
}

TEST_F(CdnServerTest, RefusesWhatIsNotAFileInsideTheRoot) {
    // The link itself is inside the root and its target is outside, so checking the path text
    // alone would not refuse it.
    std::filesystem::create_symlink(m_Dir.path() / "secret.txt", m_Root / "link.txt");
    struct Case {
        const char* name;
        const char* path;
    };
    // From /bundles, one ".." leads to the root and the second to the folder that holds
    // secret.txt. The encoded form becomes the same path once %2e is decoded.
    const Case cases[] = {
        {"missing file", "/bundles/none.zip"},
        {"folder", "/bundles"},
        {"parent segment", "/bundles/../../secret.txt"},
        {"encoded parent segment", "/bundles/%2e%2e/%2e%2e/secret.txt"},
        {"link leaving the root", "/link.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto res = m_Client->Get(c.path);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 404);
        // The word is both the file's content and part of its name, so an answer that repeats the
        // requested path would fail here too.
        EXPECT_EQ(res->body.find("secret"), std::string::npos);
    }
}

TEST_F(CdnServerTest, FailsTheFirstRequestsThenServes) {
    // json::array keeps the outer list an array, while the inner pairs with string keys become one
    // object. The rule fails two matching requests and then lets the rest through.
    SetFaults(nlohmann::json::array({{{"path", "/bundles/a.zip"}, {"fail", 2}, {"fail_status", 500}}}));
    for (const int expected : {500, 500, 200, 200}) {
        auto res = m_Client->Get("/bundles/a.zip");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, expected);
    }
}

TEST_F(CdnServerTest, InjectsBodyFaultsForTheGivenNumberOfRequests) {
    struct Case {
        const char* name;
        nlohmann::json rule;
        std::size_t received;  // bytes before the connection ends
        bool complete;
        bool sameBytes;
    };
    // A cut shows as an incomplete response with correct bytes so far. Wrong bytes arrive with the
    // right length and a complete response, so a client can notice them just by checking the
    // content. A pause changes neither.
    const Case cases[] = {
        {"cut after 300 bytes", {{"cut_after", 300}}, 300, false, true},
        {"cut before any byte", {{"cut_after", 0}}, 0, false, true},
        {"wrong bytes", {{"wrong_bytes", true}}, 1000, true, false},
        {"pause mid-body", {{"stall_after", 100}, {"stall_ms", 50}}, 1000, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The table is const, so the shared keys go into a copy. The "*" lets the rule match a
        // file below /bundles/.
        nlohmann::json rule = c.rule;
        rule["path"] = "/bundles/*";
        rule["times"] = 1;
        SetFaults(nlohmann::json::array({rule}));
        const auto [body, complete] = Receive("/bundles/a.zip");
        EXPECT_EQ(body.size(), c.received);
        EXPECT_EQ(complete, c.complete);
        // Compares with as much of the file as arrived: 300 correct bytes of 1000 count as the
        // same, and so does an empty body.
        EXPECT_EQ(body == m_File.substr(0, body.size()), c.sameBytes);
        // Spent after one request.
        const auto [again, againComplete] = Receive("/bundles/a.zip");
        EXPECT_TRUE(againComplete);
        EXPECT_EQ(again, m_File);
    }
}

TEST_F(CdnServerTest, IgnoresRangesAndDelaysWhenAsked) {
    SetFaults(
        nlohmann::json::array({{{"path", "/bundles/a.zip"}, {"ignore_range", true}, {"delay_ms", 200}}}));
    const auto start = std::chrono::steady_clock::now();
    auto res = m_Client->Get("/bundles/a.zip", {{"Range", "bytes=500-"}});
    ASSERT_TRUE(res);
    // Checks a lower bound and no upper one, since a busy machine can add any amount of time.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, m_File);
}

TEST_F(CdnServerTest, ControlEndpointReplacesAddsListsAndClearsRules) {
    SetFaults(nlohmann::json::array({{{"path", "/x"}, {"fail", 1}}}));
    // A braced list of pairs with string keys becomes a JSON object, so this rule is added behind
    // the one for /x. That fixes the indices 0 and 1 used below.
    SetFaults({{"path", "/bundles/a.zip"}, {"no_etag", true}});
    auto res = m_Client->Get("/bundles/a.zip");
    ASSERT_TRUE(res);
    EXPECT_FALSE(res->has_header("ETag"));

    auto list = m_Client->Get("/__faults");
    ASSERT_TRUE(list);
    const auto rules = nlohmann::json::parse(list->body);
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[0]["path"], "/x");
    // One request has matched this rule so far; reading the list does not count.
    EXPECT_EQ(rules[1]["seen"], 1);

    struct Case {
        const char* name;
        std::string body;
        const char* says;  // part of the answer
    };
    // The reported column is where the parser stopped. For "{" it is 2, one past the only
    // character; 1e400 fills columns 21 to 25 and is too large for a double, so the error is at
    // 25.
    const Case invalid[] = {
        {"not JSON", "{", "fault rules: invalid JSON at line 1, column 2: syntax error"},
        {"number too large", R"({"path":"/a","fail":1e400})",
         "fault rules: invalid JSON at line 1, column 25, key fail: number overflow parsing '1e400'"},
        {"unknown key", R"({"path":"/a","explode":true})", "unknown fault key \"explode\""},
        {"no path", R"({"fail":1})", "needs a \"path\""},
        {"wrong type", R"({"path":"/a","fail":"two"})", "fault key \"fail\" has the wrong type"},
    };
    for (const auto& c : invalid) {
        SCOPED_TRACE(c.name);
        auto bad = m_Client->Post("/__faults", c.body, "application/json");
        ASSERT_TRUE(bad);
        EXPECT_EQ(bad->status, 400);
        EXPECT_NE(bad->body.find(c.says), std::string::npos) << bad->body;
    }
    // A refused body must change nothing: the two rules from before are still there.
    EXPECT_EQ(m_Server->Faults().Rules().size(), 2u);

    auto cleared = m_Client->Delete("/__faults");
    ASSERT_TRUE(cleared);
    EXPECT_TRUE(m_Server->Faults().Rules().empty());
    // The ETag returns because the rule that removed it is gone.
    EXPECT_TRUE(m_Client->Get("/bundles/a.zip")->has_header("ETag"));
}

TEST_F(CdnServerTest, StatsCountRequestsAndBodyBytesPerPath) {
    m_Client->Get("/bundles/a.zip");
    m_Client->Get("/bundles/a.zip", {{"Range", "bytes=900-"}});
    m_Client->Get("/none");
    auto res = m_Client->Get("/__stats");
    ASSERT_TRUE(res);
    const auto paths = nlohmann::json::parse(res->body)["paths"];
    EXPECT_EQ(paths["/bundles/a.zip"]["requests"], 2);
    // The sum is 1000 for the whole file plus 100 for bytes 900 to 999. Headers are not counted.
    EXPECT_EQ(paths["/bundles/a.zip"]["bytes"], 1100);
    EXPECT_EQ(paths["/none"]["requests"], 1);
    m_Client->Delete("/__stats");
    // The request that clears the counters must not leave an entry of its own.
    EXPECT_TRUE(m_Server->Stats().empty());
}

TEST_F(CdnServerTest, EchoReturnsTheRequest) {
    auto res = m_Client->Post("/__echo", {{"X-Test", "1"}}, "payload", "application/json");
    ASSERT_TRUE(res);
    const auto echo = nlohmann::json::parse(res->body);
    EXPECT_EQ(echo["method"], "POST");
    EXPECT_EQ(echo["body"], "payload");
    EXPECT_EQ(echo["headers"]["X-Test"], "1");
    // This header comes from the last argument of Post, not from the header list.
    EXPECT_EQ(echo["headers"]["Content-Type"], "application/json");
}

TEST(CdnServerStartTest, RefusesAMissingRootAndATakenPort) {
    // The root is checked by the constructor, before any Start.
    EXPECT_THROW(CdnServer(devserver::CdnServerOptions{"/nonexistent/cdn", {}, {}}), std::runtime_error);
    TempDir dir;
    CdnServer first(devserver::CdnServerOptions{dir.path(), {}, {}});
    // Start returns the port it was given by the system. The first server stays alive to the end
    // of the test and keeps that port taken, so the second can be built on the same folder but
    // cannot start.
    const int port = first.Start("127.0.0.1", 0);
    CdnServer second(devserver::CdnServerOptions{dir.path(), {}, {}});
    EXPECT_THROW(second.Start("127.0.0.1", port), std::runtime_error);
}

}  // namespace
