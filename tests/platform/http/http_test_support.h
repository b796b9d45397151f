#pragma once
// Temporary folders, deterministic file contents and a pump loop for the HTTP tests.
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/http/http_client.h"
#include "support/temp_dir.h"

namespace httptest {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

inline std::string RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string bytes(size, '\0');
    for (auto& b : bytes) b = static_cast<char>(rng() & 0xff);
    return bytes;
}

// Pumps like a frame loop until the request ends; `everyPump` runs after each pump, for tests that watch
// progress or queue lengths. A request still running at the generous deadline fails the test.
inline void PumpUntilDone(platform::HttpClient& client, const std::shared_ptr<platform::HttpRequest>& request,
                          const std::function<void()>& everyPump = {},
                          std::chrono::seconds deadline = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!request->IsDone() && std::chrono::steady_clock::now() < end) {
        client.Pump();
        if (everyPump) everyPump();
        if (!request->IsDone()) client.Wait(std::chrono::milliseconds(5));
    }
    if (!request->IsDone())
        ADD_FAILURE() << request->Url() << " still running after " << deadline.count() << " s of pumping";
}

}  // namespace httptest
