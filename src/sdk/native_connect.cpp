/*
 * Finds the running activity through the host's player class and calls its methods by name. Both
 * forms of CallNative go through Call, which asks Activity for the cached object and logs when the
 * activity or the method is missing. The cache is shared by the whole process and lasts until
 * Reset.
 */
#include "sdk/native_connect.h"

#include "platform/core/log.h"
#include "platform/reflect/type_builder.h"

namespace {

struct Cache {
    // Separates "not looked up yet" from "looked up and not found", since playerClass is null in
    // both cases.
    bool classLooked = false;
    std::shared_ptr<platform::HostObject> playerClass;
    std::shared_ptr<platform::HostObject> activity;
};

Cache& C() {
    static Cache cache;
    return cache;
}

}  // namespace

std::shared_ptr<platform::HostObject> NativeConnect::Activity() {
    Cache& c = C();
    if (!c.classLooked) {
        // Set before the search, so a missing class is searched for and logged once. A later
        // change of s_PlayerClassName takes effect only after Reset.
        c.classLooked = true;
        c.playerClass = platform::HostActivity::FindClass(s_PlayerClassName);
        if (!c.playerClass)
            platform::Log::Error("NativeConnect: player class " + s_PlayerClassName + " not found");
    }
    // While the activity is null, each call reads the field again, so an activity that appears
    // later is still found.
    if (!c.activity && c.playerClass) {
        const platform::HostValue field = c.playerClass->GetField("currentActivity");
        if (const auto* object = std::get_if<std::shared_ptr<platform::HostObject>>(&field))
            c.activity = *object;
    }
    return c.activity;
}

std::optional<platform::HostValue> NativeConnect::Call(const std::string& method,
                                                       const std::vector<platform::HostValue>& param) {
    auto activity = Activity();
    if (!activity) {
        platform::Log::Error("NativeConnect: activity not found; " + method + " not called");
        return std::nullopt;
    }
    auto result = activity->Call(method, param);
    if (!result) platform::Log::Error("NativeConnect: the activity has no method " + method);
    return result;
}

void NativeConnect::CallNative(const std::string& method, const std::vector<platform::HostValue>& param) {
    Call(method, param);
}

void NativeConnect::Reset() {
    C() = Cache{};
}

void RegisterNativeConnectTypes() {
    platform::Register<NativeConnect>("NativeConnect")
        .Static()
        .Doc("Calls the running Android activity's methods by name (text arguments, no result).")
        .StaticMethod("CallNative", [](const std::string& method, const std::vector<std::string>& param) {
            NativeConnect::CallNative(method, std::vector<platform::HostValue>(param.begin(), param.end()));
        });
}
