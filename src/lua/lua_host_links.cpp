/*
 * Reads the host's boot-time slots on behalf of the Lua side, and turns version text into numbers.
 * The slot calls go through Guarded, so an empty slot or a std::exception from one ends in a
 * fallback value. LuaVersion stands apart: Parse fills its fields, Value and ToString read them
 * back.
 */
#include "lua/lua_host_links.h"

#include <cctype>
#include <charconv>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/string_util.h"

namespace {

// R is deduced from the fallback alone, and the result of f converts to it; hence the typed null
// in UIRoot. Exceptions not derived from std::exception pass through.
template <class F, class R>
R Guarded(const char* what, F&& f, R fallback) {
    try {
        return f();
    } catch (const std::exception& e) {
        platform::Log::Error(std::string("LuaHostLinks: ") + what + ": " + e.what());
        return fallback;
    }
}

}  // namespace

platform::Object* LuaHostLinks::UIRoot() {
    return Guarded(
        "UIRoot", [] { return uiRoot ? uiRoot() : nullptr; }, static_cast<platform::Object*>(nullptr));
}

void LuaHostLinks::ResetUIRoot(platform::Object* root) {
    // The lambda returns a dummy 0 because Guarded needs a value to hand back.
    Guarded(
        "ResetAll",
        [root] {
            if (resetUIRoot) resetUIRoot(root);
            return 0;
        },
        0);
}

std::string LuaHostLinks::AppVersion() {
    return Guarded(
        "AppVersion", [] { return appVersion ? appVersion() : std::string(); }, std::string());
}

std::string LuaHostLinks::ServerVersion() {
    return Guarded(
        "SERVER_VERSION", [] { return serverVersion ? serverVersion() : std::string(); }, std::string());
}

void LuaHostLinks::Reset() {
    uiRoot = nullptr;
    resetUIRoot = nullptr;
    appVersion = nullptr;
    serverVersion = nullptr;
}

LuaVersion LuaVersion::Parse(const std::string& text) {
    LuaVersion v;
    if (text.empty()) return v;
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    if (parts.size() > 4) return v;
    int* fields[] = {&v.major, &v.minor, &v.fix, &v.build};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // from_chars refuses a leading '+', so one is dropped first. A part with leftover
        // characters counts as 0: "1.2b.+3" gives 1.0.3.
        std::string part(platform::TrimWhitespace(parts[i]));
        if (!part.empty() && part.front() == '+') part.erase(part.begin());
        int n = 0;
        const auto r = std::from_chars(part.data(), part.data() + part.size(), n);
        *fields[i] = (r.ec == std::errc() && r.ptr == part.data() + part.size()) ? n : 0;
    }
    return v;
}

std::uint32_t LuaVersion::Value() const {
    return (static_cast<std::uint32_t>(major) << 24) + (static_cast<std::uint32_t>(minor) << 16) +
           (static_cast<std::uint32_t>(fix) << 8);
}

std::string LuaVersion::ToString() const {
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(fix);
}
