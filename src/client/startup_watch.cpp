/*
 * Keeps one process-wide State behind static calls. Enable installs a log hook that spots script
 * errors; the hook and the update counter both end in Fail, which keeps the first failure and asks
 * the world to quit. Done silences the hook, while Disable removes it and resets the state.
 */
#include "client/startup_watch.h"

#include <string_view>

#include "platform/core/log.h"
#include "platform/core/world.h"

namespace {

struct State {
    bool enabled = false;
    bool done = false;
    int updateFailures = 0;
    std::uint64_t hook = 0;
    std::optional<StartupWatch::Failure> failure;
};

State& S() {
    static State state;
    return state;
}

// Every script error the host reports (a failed call of a Lua function, a failed per-frame call) carries
// Lua's traceback; nothing else does.
bool IsScriptError(std::string_view message) {
    return message.find("\nstack traceback:") != std::string_view::npos;
}

}  // namespace

void StartupWatch::Enable() {
    State& s = S();
    // Without this a second Enable would leave the earlier hook registered and carry over old
    // failures.
    Disable();
    s.enabled = true;
    s.hook = platform::Log::AddHook([](std::string_view message, std::string_view, platform::LogType type) {
        // Log hooks run on any thread; script errors are reported on the main thread only.
        if ((type == platform::LogType::Error || type == platform::LogType::Exception) &&
            IsScriptError(message) && !S().done && !S().failure) {
            // IsScriptError has matched a newline, so this keeps the error line and drops the
            // traceback.
            const std::string first(message.substr(0, message.find('\n')));
            platform::World* world = platform::World::CurrentOrNull();
            if (world)
                world->Post([first] { Fail(kScriptErrorAtStartup, "a script error at start-up: " + first); });
        }
    });
}

void StartupWatch::Disable() {
    State& s = S();
    if (s.hook) platform::Log::RemoveHook(s.hook);
    s = State{};
}

bool StartupWatch::Enabled() {
    return S().enabled;
}

void StartupWatch::Done() {
    S().done = true;
}

void StartupWatch::Fail(int code, const std::string& reason) {
    State& s = S();
    if (!s.enabled || s.failure) return;
    // Recorded before logging, so a hook call caused by that log line finds the failure already
    // set.
    s.failure = Failure{code, reason};
    platform::Log::Error("fail-fast: " + reason);
    if (platform::World* world = platform::World::CurrentOrNull()) world->Quit();
}

void StartupWatch::UpdateFailed() {
    State& s = S();
    if (!s.enabled) return;
    // With kUpdateAttempts at 3, two failures are only counted and the third ends the run.
    if (++s.updateFailures >= kUpdateAttempts)
        Fail(kUpdateFailed, "the update failed " + std::to_string(s.updateFailures) + " times in a row");
}

void StartupWatch::UpdateSucceeded() {
    S().updateFailures = 0;
}

std::optional<StartupWatch::Failure> StartupWatch::Reported() {
    return S().failure;
}
