// The network service's two HTTP requests against a local server. (Not in the concurrency suite: the
// HTTP server library is not built for the thread sanitizer.)
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <thread>

#include "events/event_dispatcher.h"
#include "net/network_system.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"

namespace {

using namespace std::chrono_literals;

TEST(NetworkSystemHttp, GetAndPostCallTheHandleWithStatusAndText) {
    platform::World world;
    world.SetClock(platform::ClockMode::Virtual);
    platform::SceneObject::CreateObject("__Boot__");
    EventDispatcher::CreateInstance();
    NetworkSystem* net = NetworkSystem::CreateInstance();
    httplib::Server http;
    http.set_keep_alive_max_count(1);  // so stop() need not wait for the client's idle connection
    http.Get("/hello",
             [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
    http.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(req.get_header_value("Content-Type") + "|" + req.body, "text/plain");
    });
    const int port = http.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { http.listen_after_bind(); });
    const std::string base = "http://127.0.0.1:" + std::to_string(port);

    std::vector<std::pair<std::string, std::string>> results;
    auto handle = [&](const std::string& status, const std::string& text) {
        results.emplace_back(status, text);
    };
    net->HttpGetRequest(base + "/hello", handle);
    net->HttpGetRequest(base + "/missing", handle);
    net->HttpPostRequest(base + "/echo", R"({"a":1})", handle);
    net->HttpGetRequest(base + "/hello", nullptr);  // no handle: nothing to call
    for (int i = 0; i < 10000 && results.size() < 3; ++i) {
        world.Step();
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(results.size(), 3u);
    http.stop();
    serving.join();
    std::sort(results.begin(), results.end());
    EXPECT_EQ(results[0], (std::pair<std::string, std::string>{"HTTP 404 Not Found", ""}));
    EXPECT_EQ(results[1], (std::pair<std::string, std::string>{"ok", "application/json|{\"a\":1}"}));
    EXPECT_EQ(results[2], (std::pair<std::string, std::string>{"ok", "hello"}));
}

}  // namespace
