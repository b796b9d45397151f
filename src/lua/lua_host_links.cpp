#include "lua/lua_host_links.h"

#include <cctype>
#include <charconv>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/reflect/type_registry.h"

namespace {

using platform::TypeRegistry;
using platform::Value;

Value StaticMember(const char* type, const char* member) {
    const platform::TypeInfo* info = TypeRegistry::Instance().Find(type);
    if (!info) return Value();
    if (const platform::PropertyInfo* p = info->FindProperty(member); p && p->isStatic) return p->Get();
    if (!info->FindStaticMethods(member).empty()) return info->CallStatic(member, {});
    return Value();
}

platform::Object* RegistryUIRoot() {
    const Value boot = StaticMember("Boot", "instance");
    platform::Object* bootObject = boot.kind() == platform::ValueKind::Object ? boot.AsObject() : nullptr;
    if (!bootObject) return nullptr;
    const platform::TypeInfo* info = TypeRegistry::Instance().TypeOf(bootObject);
    const platform::PropertyInfo* p = info ? info->FindProperty("UIRoot") : nullptr;
    if (!p) return nullptr;
    const Value root = p->Get(bootObject);
    return root.kind() == platform::ValueKind::Object ? root.AsObject() : nullptr;
}

void RegistryResetUIRoot(platform::Object* root) {
    if (!root) return;
    const platform::TypeInfo* info = TypeRegistry::Instance().TypeOf(root);
    if (!info || info->FindMethods("ResetAll").empty()) return;
    info->Call(root, "ResetAll", {});
}

std::string RegistryAppVersion() {
    Value v = StaticMember("MRVVersion", "AppVersion");
    if (v.IsNil()) return {};
    if (v.kind() == platform::ValueKind::String) return v.AsString();
    const platform::TypeInfo* info = TypeRegistry::Instance().Find("MRVVersion");
    const Value text = info->Call(v, "ToString", {});
    return text.kind() == platform::ValueKind::String ? text.AsString() : std::string();
}

std::string RegistryServerVersion() {
    const Value v = StaticMember("UpdateScene", "SERVER_VERSION");
    return v.kind() == platform::ValueKind::String ? v.AsString() : std::string();
}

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
        "UIRoot", [] { return uiRoot ? uiRoot() : RegistryUIRoot(); },
        static_cast<platform::Object*>(nullptr));
}

void LuaHostLinks::ResetUIRoot(platform::Object* root) {
    Guarded(
        "ResetAll",
        [root] {
            resetUIRoot ? resetUIRoot(root) : RegistryResetUIRoot(root);
            return 0;
        },
        0);
}

std::string LuaHostLinks::AppVersion() {
    return Guarded(
        "AppVersion", [] { return appVersion ? appVersion() : RegistryAppVersion(); }, std::string());
}

std::string LuaHostLinks::ServerVersion() {
    return Guarded(
        "SERVER_VERSION", [] { return serverVersion ? serverVersion() : RegistryServerVersion(); },
        std::string());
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
        std::string part = parts[i];
        while (!part.empty() && std::isspace(static_cast<unsigned char>(part.front())))
            part.erase(part.begin());
        while (!part.empty() && std::isspace(static_cast<unsigned char>(part.back()))) part.pop_back();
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
