#pragma once
// An unattended run (a bot, CI) that cannot start must end instead of waiting forever: with fail-fast on,
// a script start failure, an uncaught script error before the game's first scene, or an update that keeps
// failing after its retries ends the run with a code of its own. Off (the default), nothing changes.
// Main thread only.
#include <optional>
#include <string>

class StartupWatch {
public:
    enum Code : int {
        kScriptStartFailed = 4,     // LuaSystem.Create or "require 'main.lua'" failed
        kScriptErrorAtStartup = 5,  // a script error reached the log before the first game scene
        kUpdateFailed = 6,          // the update failed kUpdateAttempts times in a row
    };
    static constexpr int kUpdateAttempts = 3;

    struct Failure {
        int code = 0;
        std::string reason;
    };

    // Starts watching (a log hook catches script errors until Done); Disable stops and forgets.
    static void Enable();
    static void Disable();
    static bool Enabled();

    // The start-up is over: later script errors are the game's to handle.
    static void Done();
    // Records the first failure, logs it and asks the world to quit after the frame. No-op when disabled.
    static void Fail(int code, const std::string& reason);
    // The update scene showed its failure dialog, or got through.
    static void UpdateFailed();
    static void UpdateSucceeded();

    static std::optional<Failure> Reported();
};
