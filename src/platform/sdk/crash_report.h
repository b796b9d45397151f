#pragma once
// The crash-report SDK: uncaught script errors and fatal signals are recorded, each as one file in
// <persistent data>/Crashes; when the setting sdk.crash_report.url names a collector, the files left by
// earlier runs are uploaded (one POST each) when the SDK is initialised, and removed once accepted.
//
// Script errors are the engine log's exception lines and the Lua host's error lines ("LuaSystem..." /
// "[LuaSystem]..."); each message is recorded once per run, at most 50 per run (an error in a per-frame
// function repeats every frame). A fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) writes its file
// from the handler with async-signal-safe calls only, then lets the signal end the process as it would have.
#include <filesystem>
#include <string>

namespace platform {

class CrashReport {
public:
    static void Init(const std::string& appId);
    static void EnableExceptionHandler();
    static bool initialized();
    // Records one crash file now (the exception handler's path).
    static void RecordScriptError(const std::string& message, const std::string& stackTrace);
    static std::filesystem::path CrashDir(const std::filesystem::path& persistentDataDir);
    static int uploadsInFlight();
    static void Reset();
};

}  // namespace platform
