#pragma once
// What the Lua host reads from the parts of the program built on top of it: the boot object's UI root and the
// version to report to the scripts. Those parts link this library, not the other way round, so the client
// fills these slots at boot (client/lua_host_wiring.h); tests and tools fill them with their own. A slot left
// empty reads as null or as an empty version.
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
    // Empties every slot.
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
