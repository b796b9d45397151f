#pragma once
// What the Lua host reads from the parts of the shell built on top of it: the boot object's UI root and the
// version to report to the scripts. Those parts link this library, not the other way round, so they are
// reached through the type registry by their script-facing names (Boot.instance.UIRoot, UIRootHelper's
// ResetAll, MRVVersion.AppVersion(), UpdateScene.SERVER_VERSION). Tests and tools may replace a link.
#include <cstdint>
#include <functional>
#include <string>

namespace platform {
class Object;
}

struct LuaHostLinks {
    // The UI root component of the boot object, or null.
    static inline std::function<platform::Object*()> uiRoot;
    // Calls ResetAll on the UI root.
    static inline std::function<void(platform::Object* root)> resetUIRoot;
    // The installed application's version as text ("1.2.3"); empty when unknown.
    static inline std::function<std::string()> appVersion;
    // The version published on the CDN as found by the update scene ("1.3.0"); empty when unknown.
    static inline std::function<std::string()> serverVersion;

    static platform::Object* UIRoot();
    static void ResetUIRoot(platform::Object* root);
    static std::string AppVersion();
    static std::string ServerVersion();
    // Back to the registry lookups.
    static void Reset();
};

// A version as its text form parses: up to four dot-separated decimal parts (major, minor, fix, build);
// five or more parts, or none, give 0.0.0.
struct LuaVersion {
    int major = 0;
    int minor = 0;
    int fix = 0;
    int build = 0;

    static LuaVersion Parse(const std::string& text);
    // major << 24 + minor << 16 + fix << 8, wrapping.
    std::uint32_t Value() const;
    std::string ToString() const;
};
