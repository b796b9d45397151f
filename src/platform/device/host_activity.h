#pragma once
// The host-activity bridge: objects of the application's host (the activity that runs the player, its
// package manager, ...) reached by method and field name, the way a native bridge reaches them.
//
//   auto activity = platform::HostActivity::Current();            // null when there is no activity
//   auto name = activity->Call("getPackageName");                  // HostValue holding a string
//   auto pm = activity->CallObject("getPackageManager");          // a HostObject, or null
//
// The headless host builds its activity from the settings:
//   app.package_name   what "getPackageName" answers
//   app.version_name   "versionName" of the package info (no package info without it)
//   app.version_code   "versionCode" of the package info (integer, default 0)
// Other modules add the methods they stand behind with HostObject::SetMethod. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

class Settings;
class HostObject;

// A value crossing the bridge: nothing, text, an integer, a flag or another host object.
using HostValue = std::variant<std::monostate, std::string, std::int64_t, bool, std::shared_ptr<HostObject>>;

class HostObject {
public:
    using Method = std::function<HostValue(std::span<const HostValue> args)>;

    explicit HostObject(std::string className) : m_ClassName(std::move(className)) {}

    const std::string& className() const { return m_ClassName; }

    void SetMethod(std::string name, Method method);
    bool HasMethod(std::string_view name) const;
    // The method's result; nullopt when the object has no such method.
    std::optional<HostValue> Call(std::string_view method, std::span<const HostValue> args = {});
    // Convenience forms: the result as an object / a text; null / nullopt when absent or of another kind.
    std::shared_ptr<HostObject> CallObject(std::string_view method, std::span<const HostValue> args = {});
    std::optional<std::string> CallString(std::string_view method, std::span<const HostValue> args = {});

    void SetField(std::string name, HostValue value);
    // Monostate when the object has no such field.
    HostValue GetField(std::string_view name) const;

    // Names of the methods called so far, in order (for tests and diagnostics).
    const std::vector<std::string>& CallLog() const { return m_CallLog; }

private:
    std::string m_ClassName;
    std::map<std::string, Method, std::less<>> m_Methods;
    std::map<std::string, HostValue, std::less<>> m_Fields;
    std::vector<std::string> m_CallLog;
};

class HostActivity {
public:
    static constexpr std::string_view kPackageNameSetting = "app.package_name";
    static constexpr std::string_view kVersionNameSetting = "app.version_name";
    static constexpr std::string_view kVersionCodeSetting = "app.version_code";

    // The running activity: the one installed, else one built from the current settings on first use.
    static std::shared_ptr<HostObject> Current();
    // Replaces the activity; null means there is none (as off the device).
    static void Install(std::shared_ptr<HostObject> activity);
    // Forgets the activity, so the next Current() builds one from the settings again.
    static void Reset();

    // An activity answering "getPackageName" and "getPackageManager"; the package manager answers
    // "getPackageInfo"(name, flags) with an object holding "versionName" and "versionCode" for the
    // package of the settings, and with nothing for any other name. Throws SettingsError for a
    // malformed version code.
    static std::shared_ptr<HostObject> FromSettings(const Settings& settings);

    // The host's player class, whose static field "currentActivity" holds the running activity (nothing
    // when there is none). Any other class name is not found (null).
    static constexpr std::string_view kPlayerClassName = "com.gameshell.host.HostPlayer";
    static std::shared_ptr<HostObject> FindClass(std::string_view className);
};

}  // namespace platform
