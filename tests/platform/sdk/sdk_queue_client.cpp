// A client process for the kill tests: queues events (analytics) or records a crash, then runs frames
// until the queue is empty. Usage:
//   sdk_queue_client analytics DATA_DIR URL COUNT     queue COUNT events ("n": 0..COUNT-1), send them all
//   sdk_queue_client crash DATA_DIR URL KIND          upload what earlier runs left; then KIND: "script"
//                                                      logs a script error, "signal" crashes, "none" ends
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/sdk/analytics.h"
#include "platform/sdk/crash_report.h"
#include "platform/settings/settings.h"

int main(int argc, char** argv) {
    if (argc != 5) return 2;
    const std::string mode = argv[1];
    auto settings = std::make_shared<platform::Settings>();
    settings->SetPersistentDataDir(argv[2]);
    settings->Set(mode == "analytics" ? "sdk.analytics.url" : "sdk.crash_report.url", std::string(argv[3]));
    settings->Set("sdk.analytics.batch", 5);
    settings->Set("sdk.analytics.flush_seconds", 0);
    platform::Settings::SetCurrent(settings);
    platform::Log::SetConsoleLevel(5);
    platform::World world;
    world.Start();
    const auto until = [&](const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < end) {
            world.Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    };
    if (mode == "analytics") {
        platform::Analytics::Start("0000000000000000000000d0", "TapTap");
        const int count = std::atoi(argv[4]);
        for (int i = 0; i < count; ++i) platform::Analytics::Track("test_event", {{"n", i}});
        std::printf("queued\n");
        std::fflush(stdout);
        const bool empty =
            until([] { return platform::Analytics::queuedCount() == 0 && !platform::Analytics::sending(); });
        std::printf(empty ? "empty\n" : "left\n");
        return empty ? 0 : 1;
    }
    platform::CrashReport::Init("00000000d0");
    platform::CrashReport::EnableExceptionHandler();
    until([] { return platform::CrashReport::uploadsInFlight() == 0; });
    const std::string kind = argv[4];
    if (kind == "script")
        platform::Log::Error("LuaSystem::Update Exception main.lua:3: attempt to index a nil value");
    if (kind == "signal") ::raise(SIGSEGV);
    std::printf("done\n");
    return 0;
}
