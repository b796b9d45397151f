// The HTTP facility against the development CDN on loopback: requests, downloads that resume or start
// over, faults, time-outs, file:// URLs and the download queue.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <thread>
#include <vector>

#include "gameshell-devserver/cdn_server.h"
#include "http_test_support.h"
#include "platform/http/http_client.h"
#include "support/listen_thread.h"
#include "support/log_capture.h"

namespace {

using namespace std::chrono_literals;
using devserver::CdnServer;
using devserver::FaultRule;
using httptest::PumpUntilDone;
using httptest::RandomBytes;
using httptest::ReadFile;
using httptest::WriteFile;
using platform::HttpClient;
using platform::HttpDownloadOptions;
using platform::HttpRequest;
using platform::HttpRequestOptions;
using platform::HttpSettings;
using platform::HttpStatus;

// Larger than 256 KiB, so the cut at 256 * 1024 + 7 = 262151 bytes still falls inside a file of
// 307200.
constexpr std::size_t kBundleSize = 300 * 1024;

// Gives each test its own temporary directory, a CDN server that publishes the cdn folder in it,
// and a client with short time-outs. Tests publish files, set faults, start requests and then pump
// the client, since results and callbacks are delivered by pumping.
class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Root = m_Dir.path() / "cdn";
        std::filesystem::create_directories(m_Root);
        m_Server = std::make_unique<CdnServer>(devserver::CdnServerOptions{m_Root, {}, {}});
        // Port 0 lets the system pick a free port, so parallel runs do not collide. The address is
        // known only after this, so Url has to be called later.
        m_Server->Start("127.0.0.1", 0);
        m_Settings.connectTimeout = 2s;
        m_Settings.stallTimeout = 2s;
        m_Client = std::make_unique<HttpClient>(m_Settings);
    }

    std::string Url(const std::string& path) const { return m_Server->BaseUrl() + path; }
    std::filesystem::path Out(const std::string& name) const { return m_Dir.path() / "out" / name; }
    // The path starts with a slash, which must be dropped: joining an absolute path to m_Root
    // would discard m_Root and write outside the published folder. The bytes are returned so that
    // a test can keep them for comparison.
    std::string Publish(const std::string& path, std::string bytes) {
        WriteFile(m_Root / path.substr(1), bytes);
        return bytes;
    }
    // Hands the server a list with this single rule, in place of the rules set before.
    void SetFault(FaultRule rule) { m_Server->Faults().Set({std::move(rule)}); }
    // A path with no entry in the statistics counts as zero bytes, so a test can ask about a file
    // that was not served.
    std::int64_t BytesServed(const std::string& path) const {
        const auto stats = m_Server->Stats();
        const auto it = stats.find(path);
        return it == stats.end() ? 0 : it->second.bytes;
    }

    // Pumps a download to its end and checks on every pump that its progress never went back.
    void Drive(HttpClient& client, const std::shared_ptr<HttpRequest>& request, std::int64_t& lastBytes) {
        // lastBytes belongs to the caller, so the check can run across a failed attempt and its
        // retry as if they were one download.
        PumpUntilDone(client, request, [&] {
            const auto progress = request->Progress();
            EXPECT_GE(progress.bytes, lastBytes) << request->Url();
            lastBytes = std::max(lastBytes, progress.bytes);
        });
        // A failed ASSERT leaves this helper but not the test that called it, so tests still check
        // the status themselves.
        ASSERT_TRUE(request->IsDone()) << request->Url();
    }

    // Members are destroyed in reverse order: the client goes first, then the server, and the
    // directory that both use goes last.
    httptest::TempDir m_Dir;
    std::filesystem::path m_Root;
    std::unique_ptr<CdnServer> m_Server;
    HttpSettings m_Settings;
    std::unique_ptr<HttpClient> m_Client;
};

TEST_F(HttpClientTest, GetTextRunsItsCallbackOnceInsideAPump) {
    Publish("/version_1.2.txt", "1.2.37\n");
    auto request = m_Client->Get(Url("/version_1.2.txt"));
    int calls = 0;
    request->OnCompleted([&](HttpRequest& r) {
        ++calls;
        EXPECT_TRUE(r.IsDone());
    });
    // However quickly the transfer ends, the callback waits for a pump, so it cannot have run yet.
    EXPECT_EQ(calls, 0);
    PumpUntilDone(*m_Client, request);
    ASSERT_EQ(request->Status(), HttpStatus::Succeeded) << request->Error();
    EXPECT_EQ(request->Text(), "1.2.37\n");
    EXPECT_EQ(request->ResponseCode(), 200);
    EXPECT_EQ(calls, 1);
    EXPECT_FLOAT_EQ(request->Progress().Fraction(), 1.0f);
    // A callback added to a finished request runs at once.
    bool late = false;
    request->OnCompleted([&](HttpRequest&) { late = true; });
    EXPECT_TRUE(late);
    EXPECT_TRUE(m_Client->Idle());
}

TEST_F(HttpClientTest, GetBytesKeepsBinaryContent) {
    const auto bytes = Publish("/pic.png", RandomBytes(70000, 7));
    auto request = m_Client->Get(Url("/pic.png"));
    PumpUntilDone(*m_Client, request);
    ASSERT_TRUE(request->Succeeded()) << request->Error();
    ASSERT_EQ(request->Bytes().size(), bytes.size());
    // The cast matters where char is signed: a byte of 0xff would be -1 on one side and 255 on the
    // other.
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), request->Bytes().begin(),
                           [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }));
}

TEST_F(HttpClientTest, HttpErrorStatusesFailWithTheStatusText) {
    struct Case {
        const char* name;
        FaultRule fault;
        const char* path;
        long code;
        const char* error;
    };
    const Case cases[] = {
        {"missing file", {}, "/missing.txt", 404, "HTTP 404 Not Found"},
        {"injected failure", FaultRule{.path = "/a.txt", .fail = 1}, "/a.txt", 503,
         "HTTP 503 Service Unavailable"},
    };
    Publish("/a.txt", "a");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A row without a fault path clears the rules, so no earlier fault can affect it.
        m_Server->Faults().Set(c.fault.path.empty() ? std::vector<FaultRule>{} : std::vector{c.fault});
        auto request = m_Client->Get(Url(c.path));
        PumpUntilDone(*m_Client, request);
        // An error status fails the request but keeps its response code, unlike a connection
        // failure, which leaves the code at 0.
        EXPECT_EQ(request->Status(), HttpStatus::Failed);
        EXPECT_EQ(request->ResponseCode(), c.code);
        EXPECT_EQ(request->Error(), c.error);
    }
}

TEST_F(HttpClientTest, PostSendsTheTextWithTheGivenHeaders) {
    struct Case {
        const char* name;
        platform::HttpHeaders headers;
        const char* contentType;
    };
    const Case cases[] = {
        {"caller's content type",
         {{"Content-Type", "application/json"}, {"X-Token", "abc"}},
         "application/json"},
        {"default content type", {{"X-Token", "abc"}}, "text/plain; charset=utf-8"},
    };
    // The name holds multi-byte UTF-8, so an exact match in the echo shows that the body was sent
    // byte for byte.
    const std::string body = R"({"account":42,"name":"玩家"})";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The second option, false, asks for no fresh copy. Given headers replace the default
        // content type only when they name one themselves.
        auto request = m_Client->Post(Url("/__echo"), body, HttpRequestOptions{c.headers, false});
        PumpUntilDone(*m_Client, request);
        ASSERT_TRUE(request->Succeeded()) << request->Error();
        const auto echo = nlohmann::json::parse(request->Text());
        EXPECT_EQ(echo["method"], "POST");
        EXPECT_EQ(echo["body"], body);
        EXPECT_EQ(echo["headers"]["Content-Type"], c.contentType);
        EXPECT_EQ(echo["headers"]["X-Token"], "abc");
    }
}

TEST_F(HttpClientTest, FreshRequestsAskCachesForANewCopy) {
    for (const bool fresh : {true, false}) {
        SCOPED_TRACE(fresh ? "fresh" : "plain");
        auto request = m_Client->Get(Url("/__echo"), HttpRequestOptions{{}, fresh});
        PumpUntilDone(*m_Client, request);
        ASSERT_TRUE(request->Succeeded()) << request->Error();
        const auto headers = nlohmann::json::parse(request->Text())["headers"];
        // Compares with fresh itself, so the plain request is also checked for not sending the
        // header.
        EXPECT_EQ(headers.contains("Cache-Control"), fresh);
        if (fresh) {
            EXPECT_EQ(headers["Cache-Control"], "no-cache");
            EXPECT_EQ(headers["Pragma"], "no-cache");
        }
    }
}

TEST_F(HttpClientTest, DownloadWritesTheFileWithProgressUpToItsSize) {
    const auto bytes = Publish("/bundles/a.zip", RandomBytes(kBundleSize, 1));
    // The expected size is wrong on purpose. It serves as the total until the server's answer
    // arrives, and the real size of 307200 must then replace it.
    auto request =
        m_Client->Download(Url("/bundles/a.zip"), Out("a.zip"), HttpDownloadOptions{.expectedSize = 123});
    EXPECT_EQ(request->Progress().total, 123);
    std::int64_t last = 0;
    Drive(*m_Client, request, last);
    ASSERT_TRUE(request->Succeeded()) << request->Error();
    EXPECT_EQ(ReadFile(Out("a.zip")), bytes);
    EXPECT_EQ(request->FileSize(), static_cast<std::int64_t>(kBundleSize));
    EXPECT_EQ(request->Progress().bytes, static_cast<std::int64_t>(kBundleSize));
    EXPECT_EQ(request->Progress().total, static_cast<std::int64_t>(kBundleSize));
    EXPECT_FALSE(request->Resumed());
    EXPECT_EQ(BytesServed("/bundles/a.zip"), static_cast<std::int64_t>(kBundleSize));
}

// A cut connection leaves a partial file; the next attempt, here by a new client as after a restart of the
// process, asks only for the rest and gets every byte exactly once.
TEST_F(HttpClientTest, DownloadCutAtAnyPointResumesWhereItStopped) {
    struct Case {
        const char* name;
        std::int64_t cutAfter;
    };
    const Case cases[] = {
        {"after the first byte", 1},
        {"after one block", 4096},
        {"past one server chunk", 256 * 1024 + 7},
        {"one byte short", static_cast<std::int64_t>(kBundleSize) - 1},
    };
    const auto bytes = Publish("/bundles/cut.zip", RandomBytes(kBundleSize, 2));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A file name for each cut point, so no case starts from what an earlier one left behind.
        const auto file = Out(std::string("cut_") + std::to_string(c.cutAfter));
        m_Server->ResetStats();
        // The rule applies once: the first attempt is cut and the second runs to its end.
        SetFault({.path = "/bundles/cut.zip", .times = 1, .cutAfter = c.cutAfter});
        std::int64_t last = 0;
        auto first = m_Client->Download(Url("/bundles/cut.zip"), file);
        Drive(*m_Client, first, last);
        ASSERT_EQ(first->Status(), HttpStatus::Failed);
        EXPECT_FALSE(first->Error().empty());
        // The failed download keeps what it received, exactly up to the cut; this is what the
        // retry builds on.
        ASSERT_EQ(std::filesystem::file_size(file), static_cast<std::uintmax_t>(c.cutAfter));

        // This client knows nothing of the first attempt, so whatever it needs for resuming must
        // come from disk.
        HttpClient restarted(m_Settings);
        auto second = restarted.Download(Url("/bundles/cut.zip"), file);
        // Before the first pump the partial file is not counted yet. Drive still holds the first
        // attempt's byte count in last, so once pumping starts the progress has to take up from
        // there.
        EXPECT_EQ(second->Progress().bytes, 0);
        Drive(restarted, second, last);
        ASSERT_TRUE(second->Succeeded()) << second->Error();
        EXPECT_TRUE(second->Resumed());
        EXPECT_EQ(second->ResumedFrom(), c.cutAfter);
        EXPECT_EQ(ReadFile(file), bytes);
        // The statistics cover both attempts. For the cut at 4096 they add up as 4096 + 303104 =
        // 307200, so no byte was sent twice.
        EXPECT_EQ(BytesServed("/bundles/cut.zip"), static_cast<std::int64_t>(kBundleSize));
    }
}

// Whenever the server does not confirm the same version for the rest, the file starts over from zero and
// never mixes two versions; progress holds still instead of running back.
TEST_F(HttpClientTest, DownloadStartsOverWhenTheResumeIsRefused) {
    struct Case {
        const char* name;
        bool noEtagOnFirst;  // nothing to validate a resume with
        bool changeFile;     // a new version was published in between
        bool ignoreRange;    // the server answers the whole file
    };
    const Case cases[] = {
        {"file changed (ETag differs)", false, true, false},
        {"server ignores the range", false, false, true},
        {"first answer had no ETag", true, false, false},
    };
    constexpr std::int64_t cut = 100000;
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = "/bundles/v" + std::to_string(round) + ".zip";
        const auto file = Out("v" + std::to_string(round++) + ".zip");
        // The round was already increased for the file name, so the seeds are 11, 12 and 13. They
        // differ from the 99 used for the changed file, which keeps the contents distinct.
        auto expected = Publish(path, RandomBytes(kBundleSize, 10 + round));
        SetFault({.path = path, .times = 1, .cutAfter = cut, .noEtag = c.noEtagOnFirst});
        std::int64_t last = 0;
        auto first = m_Client->Download(Url(path), file);
        Drive(*m_Client, first, last);
        ASSERT_EQ(first->Status(), HttpStatus::Failed);
        ASSERT_EQ(static_cast<std::int64_t>(std::filesystem::file_size(file)), cut);

        if (c.changeFile) {
            // The comparison at the end is now with the new version, so it fails if part of the
            // first 100000 old bytes survives.
            expected = Publish(path, RandomBytes(kBundleSize, 99));
            // Same size: only the validator tells the versions apart.
            std::filesystem::last_write_time(m_Root / path.substr(1),
                                             std::filesystem::file_time_type::clock::now() + 5s);
        }
        // Replaces the rule that cut the first attempt; one row sets a new rule, the others run
        // without faults.
        m_Server->Faults().Set(c.ignoreRange ? std::vector<FaultRule>{{.path = path, .ignoreRange = true}}
                                             : std::vector<FaultRule>{});
        // Counting starts anew here, so the total below belongs to the second attempt alone: one
        // full file of 307200 bytes, with nothing extra spent on the refused resume.
        m_Server->ResetStats();
        auto second = m_Client->Download(Url(path), file);
        Drive(*m_Client, second, last);
        ASSERT_TRUE(second->Succeeded()) << second->Error();
        EXPECT_FALSE(second->Resumed());
        EXPECT_EQ(ReadFile(file), expected);
        EXPECT_EQ(BytesServed(path), static_cast<std::int64_t>(kBundleSize));
        // Progress stood at 100000 while the file was fetched again from zero, and went on to the
        // full size once the new bytes passed that mark.
        EXPECT_EQ(last, static_cast<std::int64_t>(kBundleSize));
    }
}

// A server that answers a resume with some other part, or with another version's part, gets asked again
// for the whole file instead.
TEST_F(HttpClientTest, AWrongPartialAnswerIsNeverStitched) {
    // The first row answers with the right version but from offset 0 instead of 1000. The second
    // has the right offset but another version's tag. Either alone must be enough to reject the
    // part.
    struct Case {
        const char* name;
        std::int64_t answeredStart;
        const char* answeredEtag;
    };
    const Case cases[] = {
        {"other start offset", 0, "\"v1\""},
        {"other version", 1000, "\"v2\""},
    };
    const std::string bytes = RandomBytes(5000, 30);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        httplib::Server server;
        server.set_keep_alive_max_count(1);  // so stop() need not wait for an idle connection
        int ranged = 0;
        server.Get("/f", [&](const httplib::Request& req, httplib::Response& res) {
            // httplib would cut the body to the requested range by itself. Clearing the parsed
            // ranges leaves the hand-made status, header and body as they are, and the cast is
            // needed because handlers get a const request.
            const_cast<httplib::Request&>(req).ranges.clear();
            res.set_header("ETag", c.answeredEtag);
            if (req.has_header("Range")) {
                ++ranged;
                res.status = 206;
                // The file on disk holds 1000 bytes, so a fitting answer would start at 1000. The
                // header and the body both follow answeredStart, which keeps each answer
                // consistent in itself.
                res.set_header("Content-Range", "bytes " + std::to_string(c.answeredStart) + "-4999/5000");
                res.set_content(bytes.substr(static_cast<std::size_t>(c.answeredStart)), "application/zip");
            } else {
                res.set_content(bytes, "application/zip");
            }
        });
        const int port = server.bind_to_any_port("127.0.0.1");
        testsupport::ListenThread listening(server);
        ASSERT_TRUE(listening.listening());

        const auto file = Out(std::string("stitch_") + std::to_string(c.answeredStart));
        // Builds by hand what a cut download leaves: a partial file and, beside it, the tag of its
        // version. The x bytes are not the served content, so keeping them would show in the final
        // comparison.
        WriteFile(file, std::string(1000, 'x'));
        WriteFile(std::filesystem::path(file.string() + ".etag"), "\"v1\"\n");
        auto request = m_Client->Download("http://127.0.0.1:" + std::to_string(port) + "/f", file);
        PumpUntilDone(*m_Client, request);
        // The handler counts on a server thread, so the server is stopped before ranged is read.
        listening.Stop();
        ASSERT_TRUE(request->Succeeded()) << request->Error();
        // One request asked for a range; the one that followed had no Range header and fetched the
        // whole file.
        EXPECT_EQ(ranged, 1);
        EXPECT_FALSE(request->Resumed());
        EXPECT_EQ(ReadFile(file), bytes);
    }
}

TEST_F(HttpClientTest, DownloadOfACompleteFileTransfersNothing) {
    const auto bytes = Publish("/bundles/done.zip", RandomBytes(5000, 3));
    auto first = m_Client->Download(Url("/bundles/done.zip"), Out("done.zip"));
    PumpUntilDone(*m_Client, first);
    ASSERT_TRUE(first->Succeeded()) << first->Error();
    m_Server->ResetStats();
    auto again = m_Client->Download(Url("/bundles/done.zip"), Out("done.zip"));
    PumpUntilDone(*m_Client, again);
    ASSERT_TRUE(again->Succeeded()) << again->Error();
    // The size and progress still report the full 5000 bytes although none were sent, so a caller
    // need not treat this case differently.
    EXPECT_EQ(again->FileSize(), 5000);
    EXPECT_EQ(again->Progress().bytes, 5000);
    EXPECT_EQ(BytesServed("/bundles/done.zip"), 0);
    EXPECT_EQ(ReadFile(Out("done.zip")), bytes);

    // Discarding removes the tag file along with the data, so nothing remains to resume from.
    HttpClient::DiscardDownload(Out("done.zip"));
    EXPECT_FALSE(std::filesystem::exists(Out("done.zip")));
    EXPECT_FALSE(std::filesystem::exists(Out("done.zip.etag")));
}

// The facility reports what arrived; telling right bytes from wrong ones is the caller's check of size and
// hash.
TEST_F(HttpClientTest, WrongBytesArriveWithTheRightSizeForTheCallerToCheck) {
    const auto bytes = Publish("/bundles/bad.zip", RandomBytes(kBundleSize, 4));
    SetFault({.path = "/bundles/bad.zip", .wrongBytes = true});
    auto request = m_Client->Download(Url("/bundles/bad.zip"), Out("bad.zip"));
    PumpUntilDone(*m_Client, request);
    ASSERT_TRUE(request->Succeeded()) << request->Error();
    EXPECT_EQ(request->FileSize(), static_cast<std::int64_t>(kBundleSize));
    EXPECT_NE(ReadFile(Out("bad.zip")), bytes);
}

TEST_F(HttpClientTest, ARequestThatReceivesNothingForTheStallTimeFails) {
    struct Case {
        const char* name;
        FaultRule fault;
        bool download;
    };
    // The delays of 10 s are far beyond the limit of 0.3 s, so the time-out ends these requests
    // and not the server. In the last row 1000 bytes arrive first, which shows that a response
    // already under way is covered too.
    const Case cases[] = {
        {"no answer to a GET", {.path = "/slow.txt", .delayMs = 10000}, false},
        {"no answer to a download", {.path = "/slow.txt", .delayMs = 10000}, true},
        {"download stops mid-body", {.path = "/slow.txt", .stallAfter = 1000, .stallMs = 10000}, true},
    };
    Publish("/slow.txt", RandomBytes(20000, 5));
    HttpSettings settings = m_Settings;
    settings.stallTimeout = 300ms;
    // Changes the running client; the copy leaves m_Settings as SetUp filled it.
    m_Client->SetSettings(settings);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetFault(c.fault);
        auto request = c.download ? m_Client->Download(Url("/slow.txt"), Out("slow.txt"))
                                  : m_Client->Get(Url("/slow.txt"));
        PumpUntilDone(*m_Client, request);
        EXPECT_EQ(request->Status(), HttpStatus::Failed);
        EXPECT_EQ(request->Error(), "timed out: nothing received for 0.3 s");
    }
}

TEST_F(HttpClientTest, ConnectionRefusedFailsWithTheReason) {
    // A port that was free a moment ago and has no listener now.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so the port is 0 and bind picks a free one, which getsockname then writes back into
    // addr. The socket is closed without ever listening, so a connection to that port is refused.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t length = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length);
    ::close(fd);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/x";
    for (const bool download : {false, true}) {
        auto request = download ? m_Client->Download(url, Out("refused")) : m_Client->Get(url);
        PumpUntilDone(*m_Client, request);
        EXPECT_EQ(request->Status(), HttpStatus::Failed);
        // The first letter is left out so that both Connect and connect match.
        EXPECT_NE(request->Error().find("onnect"), std::string::npos) << request->Error();
        EXPECT_EQ(request->ResponseCode(), 0);
    }
    // A download that never got a connection must not leave an empty file behind.
    EXPECT_FALSE(std::filesystem::exists(Out("refused")));
}

// libcurl is opened at run time: a library that cannot be loaded fails every kind of request through the
// usual error path, with the loader's reason, and is logged once.
TEST_F(HttpClientTest, WithoutLibcurlEveryRequestFailsWithTheLoadersReason) {
    // Set up before the client exists, so a message logged at any point of its life is counted.
    testsupport::LogCapture log;
    const std::string library = "libcurl-missing.so.4";
    Publish("/a.txt", "hello");
    {
        // Takes the library name as an argument, which lets the test ask for one that does not
        // exist. The inner scope ends the client before the log is counted.
        HttpClient client(m_Settings, library);
        struct Case {
            const char* name;
            std::shared_ptr<HttpRequest> request;
        } cases[] = {
            {"get", client.Get(Url("/a.txt"))},
            {"post", client.Post(Url("/a.txt"), "body")},
            {"download", client.Download(Url("/a.txt"), Out("a.txt"))},
        };
        for (const Case& c : cases) {
            PumpUntilDone(client, c.request);
            EXPECT_EQ(c.request->Status(), HttpStatus::Failed) << c.name;
            // The message begins with the library's name, followed by the loader's own reason.
            EXPECT_EQ(c.request->Error().rfind(library + ": ", 0), 0u)
                << c.name << ": " << c.request->Error();
            EXPECT_NE(c.request->Error().find("cannot open shared object file"), std::string::npos) << c.name;
        }
        EXPECT_TRUE(client.Idle());
        EXPECT_EQ(client.QueuedCount(), 0u);
        // A later request answers the same, without a second attempt at loading.
        auto again = client.Get(Url("/a.txt"));
        PumpUntilDone(client, again);
        EXPECT_EQ(again->Error(), cases[0].request->Error());
    }
    EXPECT_FALSE(std::filesystem::exists(Out("a.txt")));
    // Four requests failed, but the log holds a single line.
    EXPECT_EQ(
        log.Count(platform::LogType::Error, "http: cannot load libcurl, every request fails: " + library), 1);
    // The real library still serves a client made beside it.
    auto fine = m_Client->Get(Url("/a.txt"));
    PumpUntilDone(*m_Client, fine);
    EXPECT_EQ(fine->Text(), "hello");
}

// A listener whose accept queue is full drops new SYNs, so a connect stays pending: the connect time-out
// has to end it.
TEST_F(HttpClientTest, AConnectThatNeverCompletesFailsAfterTheConnectTimeout) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // A backlog of 0 keeps the accept queue as short as possible, and nothing here calls accept,
    // so a few connections fill it.
    ASSERT_EQ(::listen(listener, 0), 0);
    socklen_t length = sizeof addr;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &length);
    std::vector<int> fillers;
    for (int i = 0; i < 3; ++i) {
        // Non-blocking, because an ordinary connect would hang the test itself as soon as the
        // queue is full.
        fillers.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
        ::connect(fillers.back(), reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    }
    // Gives the fillers time to take their places in the queue before the client tries to connect.
    std::this_thread::sleep_for(100ms);

    HttpSettings settings = m_Settings;
    // The stall limit is set far higher, so the connect limit is the one that acts, and the
    // message names it.
    settings.connectTimeout = 300ms;
    settings.stallTimeout = 10s;
    HttpClient client(settings);
    auto request = client.Get("http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/x");
    PumpUntilDone(client, request);
    EXPECT_EQ(request->Status(), HttpStatus::Failed);
    EXPECT_EQ(request->Error().rfind("timed out: no connection within 0.3 s", 0), 0u) << request->Error();
    // The fillers have to stay open until the request has ended, or places in the queue could come
    // free.
    for (const int fd : fillers) ::close(fd);
    ::close(listener);
}

TEST_F(HttpClientTest, FileUrlsReadLocalFiles) {
    const auto bytes = RandomBytes(40000, 6);
    WriteFile(m_Dir.path() / "local" / "data.bin", bytes);
    // The path is absolute, so its leading slash follows the two of the scheme and the host part
    // stays empty.
    const std::string url = "file://" + (m_Dir.path() / "local" / "data.bin").string();

    auto get = m_Client->Get(url);
    PumpUntilDone(*m_Client, get);
    ASSERT_TRUE(get->Succeeded()) << get->Error();
    EXPECT_EQ(get->Text(), bytes);

    auto download = m_Client->Download(url, Out("copy.bin"));
    PumpUntilDone(*m_Client, download);
    ASSERT_TRUE(download->Succeeded()) << download->Error();
    EXPECT_EQ(ReadFile(Out("copy.bin")), bytes);
    EXPECT_EQ(download->FileSize(), 40000);

    // A missing local file fails like other requests, with a message in Error.
    auto missing = m_Client->Get("file://" + (m_Dir.path() / "local" / "none.bin").string());
    PumpUntilDone(*m_Client, missing);
    EXPECT_EQ(missing->Status(), HttpStatus::Failed);
    EXPECT_FALSE(missing->Error().empty());
}

TEST_F(HttpClientTest, DownloadsBeyondTheCapWaitInOrder) {
    HttpSettings settings = m_Settings;
    settings.maxConcurrentDownloads = 2;
    HttpClient client(settings);
    // The pattern covers the five files. The delay holds each transfer open long enough for the
    // counts of active and queued requests to be observed.
    SetFault({.path = "/bundles/*", .delayMs = 100});
    std::vector<std::shared_ptr<HttpRequest>> requests;
    std::vector<int> finishOrder;
    for (int i = 0; i < 5; ++i) {
        Publish("/bundles/q" + std::to_string(i), RandomBytes(1000, 20 + i));
        requests.push_back(
            client.Download(Url("/bundles/q" + std::to_string(i)), Out("q" + std::to_string(i))));
        // i is copied, since the callback runs long after this turn of the loop. Callbacks run
        // inside Pump on this thread, so finishOrder needs no lock.
        requests.back()->OnCompleted([&finishOrder, i](HttpRequest&) { finishOrder.push_back(i); });
    }
    std::size_t mostActive = 0;
    // A deadline for both loops, so a stuck queue fails the checks instead of hanging the run.
    const auto end = std::chrono::steady_clock::now() + 20s;
    // The transfer thread takes the first two at once; the others wait for a slot.
    while (client.ActiveCount() < 2 && std::chrono::steady_clock::now() < end) client.Wait(1ms);
    EXPECT_EQ(client.ActiveCount(), 2u);
    EXPECT_EQ(client.QueuedCount(), 3u);
    while (!client.Idle() && std::chrono::steady_clock::now() < end) {
        client.Pump();
        // Sampled after each pump, so a third transfer started too early would show as 3.
        mostActive = std::max(mostActive, client.ActiveCount());
        client.Wait(5ms);
    }
    EXPECT_EQ(mostActive, 2u);
    for (const auto& request : requests) EXPECT_TRUE(request->Succeeded()) << request->Error();
    ASSERT_EQ(finishOrder.size(), 5u);
    // First come, first served: the third starts only when one of the first two has ended.
    EXPECT_EQ(std::min(finishOrder[0], finishOrder[1]), 0);
    // The first two run side by side and may end in either order, so the smaller and the larger
    // index are checked instead of fixed places.
    EXPECT_EQ(std::max(finishOrder[0], finishOrder[1]), 1);
}

TEST_F(HttpClientTest, AFullDiskFailsTheDownloadWithAClearError) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this machine";
    Publish("/bundles/big.zip", RandomBytes(kBundleSize, 8));
    // Out("") is the output folder itself, which must exist before a link can be placed in it.
    std::filesystem::create_directories(Out(""));
    // Opening the target follows the link to the device, where writes fail as on a full disk. The
    // failure therefore comes from the real write path.
    std::filesystem::create_symlink("/dev/full", Out("big.zip"));
    auto request = m_Client->Download(Url("/bundles/big.zip"), Out("big.zip"));
    PumpUntilDone(*m_Client, request);
    EXPECT_EQ(request->Status(), HttpStatus::Failed);
    // The message must carry the system's reason and, as the next check asks, the path of the
    // file, so that the user can tell which disk is full.
    EXPECT_NE(request->Error().find("No space left on device"), std::string::npos) << request->Error();
    EXPECT_NE(request->Error().find(Out("big.zip").string()), std::string::npos) << request->Error();
}

TEST_F(HttpClientTest, AbortEndsTheRequestAtTheNextPump) {
    Publish("/slow.txt", "x");
    SetFault({.path = "/slow.txt", .delayMs = 10000});
    for (const bool download : {false, true}) {
        auto request =
            download ? m_Client->Download(Url("/slow.txt"), Out("aborted")) : m_Client->Get(Url("/slow.txt"));
        int calls = 0;
        request->OnCompleted([&](HttpRequest&) { ++calls; });
        // Pumped once before the abort. The server holds its answer for 10 s, so the request is
        // still waiting when Abort is called.
        m_Client->Pump();
        request->Abort();
        // Abort only asks for the end. The status changes and the callback runs in the next pump,
        // so a caller can abort without its callback running inside the call.
        EXPECT_FALSE(request->IsDone());
        m_Client->Pump();
        EXPECT_EQ(request->Status(), HttpStatus::Failed);
        EXPECT_EQ(request->Error(), "aborted");
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(m_Client->Idle());
    }
}

}  // namespace
