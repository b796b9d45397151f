// The facility inside the frame loop: pumped in the pumps phase, awaited by routines, cancelled with its
// world, aborted when its operation is released.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gameshell-devserver/cdn_server.h"
#include "http_test_support.h"
#include "platform/core/world.h"
#include "platform/http/http_client.h"

namespace {

using platform::HttpClient;
using platform::HttpRequest;
using platform::HttpStatus;
using platform::Routine;
using platform::World;

// Serves a temporary folder through a local CdnServer and moves HttpClient requests along by
// running frames of a World on a virtual clock. Once a client is attached to a world, its frames
// do the pumping, so the tests call RunFrames or RunUntil and leave Pump alone. Requests are
// followed to a resumed routine or a completion callback, and also to early ends: a released
// operation and a destroyed world.
class HttpWorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        httptest::WriteFile(m_Dir.path() / "cdn" / "version_1.2.txt", "1.2.37");
        m_Server =
            std::make_unique<devserver::CdnServer>(devserver::CdnServerOptions{m_Dir.path() / "cdn", {}, {}});
        // No fixed port is given, so tests build addresses with Url(), which asks the running
        // server for its base.
        m_Server->Start("127.0.0.1", 0);
        m_World.SetClock(platform::ClockMode::Virtual);
    }
    std::string Url(const std::string& path) const { return m_Server->BaseUrl() + path; }

    // Members are destroyed in reverse order, world, server, folder, so the folder still exists
    // while the server shuts down.
    httptest::TempDir m_Dir;
    std::unique_ptr<devserver::CdnServer> m_Server;
    World m_World;
};

// The address is taken by value so that it lives in the coroutine's own frame. The client and both
// results are references and must outlive the routine.
Routine FetchText(HttpClient& client, std::string url, std::string& text, HttpStatus& status) {
    auto request = client.Get(std::move(url));
    co_await request;
    status = request->Status();
    // The text is copied out before the routine ends and drops its pointer to the request.
    text = std::string(request->Text());
}

TEST_F(HttpWorldTest, RoutinesAwaitRequestsPumpedByTheFrameLoop) {
    HttpClient client;
    client.AttachTo(m_World);
    std::string text;
    HttpStatus status = HttpStatus::InProgress;
    auto routine = m_World.StartRoutine(FetchText(client, Url("/version_1.2.txt"), text, status));
    ASSERT_TRUE(m_World.RunUntil([&] { return !routine.IsRunning(); }, 100000));
    EXPECT_EQ(status, HttpStatus::Succeeded);
    EXPECT_EQ(text, "1.2.37");

    // Callbacks run inside a frame, on the frame loop's thread.
    auto request = client.Get(Url("/missing"));
    bool inFrame = false;
    request->OnCompleted([&](HttpRequest&) { inFrame = m_World.inFrame(); });
    ASSERT_TRUE(m_World.RunUntil([&] { return request->IsDone(); }, 100000));
    EXPECT_TRUE(inFrame);
    // A 404 is a complete answer from the server, yet the operation counts as failed and carries
    // the status line as its error.
    EXPECT_EQ(request->Operation().Status(), platform::AsyncOperationStatus::Failed);
    EXPECT_EQ(request->Operation().error(), "HTTP 404 Not Found");

    client.Detach();
    EXPECT_FALSE(client.Attached());
    auto unpumped = client.Get(Url("/version_1.2.txt"));
    // After Detach the frames no longer pump this client, so even 20 of them leave the request
    // unfinished.
    m_World.RunFrames(20);
    EXPECT_FALSE(unpumped->IsDone());
}

TEST_F(HttpWorldTest, ReleasingTheOperationAbortsTheRequest) {
    // The ten-second delay keeps the request in flight through the few frames run here, so its end
    // can come only from the release.
    m_Server->Faults().Set({{.path = "/version_1.2.txt", .delayMs = 10000}});
    HttpClient client;
    client.AttachTo(m_World);
    auto request = client.Get(Url("/version_1.2.txt"));
    int calls = 0;
    request->OnCompleted([&](HttpRequest&) { ++calls; });
    m_World.RunFrames(2);
    auto operation = request->Operation();
    operation.Release();
    m_World.RunFrames(2);
    EXPECT_EQ(request->Status(), HttpStatus::Failed);
    EXPECT_EQ(request->Error(), "aborted");
    // Aborting by release still reports completion, exactly once, unlike the end of a world in the
    // next test.
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(client.Idle());
}

TEST_F(HttpWorldTest, TheSharedClientFollowsTheCurrentWorldAndEndsWithIt) {
    m_Server->Faults().Set({{.path = "/slow", .delayMs = 10000}});
    // Declared outside the block so that the request can be examined after its world is gone.
    std::shared_ptr<HttpRequest> pending;
    bool called = false;
    {
        // This world becomes the current one in place of m_World, and the shared client attaches
        // to it on Get.
        World inner;
        inner.SetClock(platform::ClockMode::Virtual);
        auto& shared = HttpClient::Shared();
        auto request = shared.Get(Url("/version_1.2.txt"));
        EXPECT_TRUE(shared.Attached());
        ASSERT_TRUE(inner.RunUntil([&] { return request->IsDone(); }, 100000));
        EXPECT_TRUE(request->Succeeded()) << request->Error();

        // Deliberately left unfinished: two frames run, the delay holds the answer back, and the
        // block's end destroys the world with the request pending.
        pending = shared.Get(Url("/slow"));
        pending->OnCompleted([&](HttpRequest&) { called = true; });
        inner.RunFrames(2);
    }
    // The world that owned the callback is gone: the request ended without calling back.
    EXPECT_FALSE(HttpClient::Shared().Attached());
    EXPECT_TRUE(HttpClient::Shared().Idle());
    EXPECT_EQ(pending->Error(), "aborted");
    EXPECT_FALSE(pending->Operation().IsValid());
    EXPECT_FALSE(called);

    // The next request attaches it to the world that is current now.
    auto again = HttpClient::Shared().Get(Url("/version_1.2.txt"));
    ASSERT_TRUE(m_World.RunUntil([&] { return again->IsDone(); }, 100000));
    EXPECT_TRUE(again->Succeeded()) << again->Error();
    // The shared client outlives this test, so it is detached while m_World still exists.
    HttpClient::Shared().Detach();
}

}  // namespace
