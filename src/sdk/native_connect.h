#pragma once
// NativeConnect: the static bridge to the running Android activity, whose methods it calls by name.
//
//   NativeConnect::CallNative("InitSDK", {projectCode});
//   auto name = NativeConnect::CallNative<std::string>("getPackageName", {});   // none without an activity
//
// The player class and its "currentActivity" are looked up on first use and kept for the process.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/device/host_activity.h"

class NativeConnect {
public:
    // The host's player class; set at start-up.
    static inline std::string s_PlayerClassName{platform::HostActivity::kPlayerClassName};

    static void CallNative(const std::string& method, const std::vector<platform::HostValue>& param);

    // The method's result as T (std::string, std::int64_t, bool or std::shared_ptr<platform::HostObject>);
    // none when there is no activity, no such method or a result of another kind.
    template <class T>
    static std::optional<T> CallNative(const std::string& method,
                                       const std::vector<platform::HostValue>& param) {
        const std::optional<platform::HostValue> result = Call(method, param);
        if (!result) return std::nullopt;
        if (const T* value = std::get_if<T>(&*result)) return *value;
        return std::nullopt;
    }

    // Forgets the cached class and activity (a new run in the same process).
    static void Reset();

private:
    static std::optional<platform::HostValue> Call(const std::string& method,
                                                   const std::vector<platform::HostValue>& param);
    static std::shared_ptr<platform::HostObject> Activity();
};
