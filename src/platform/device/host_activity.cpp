/*
 * Stands in for the host's activity with objects whose methods and fields are looked up by name at
 * run time. One process-wide slot holds the current activity, filled by Install() or, on the first
 * Current(), from the settings. FindClass() wraps that same activity in a player class object, so
 * callers arriving by either route reach the same instance.
 */
#include "platform/device/host_activity.h"

#include "platform/settings/settings.h"

namespace platform {

namespace {

struct ActivitySlot {
    // Kept apart from the pointer so that an installed null, meaning no activity, is not mistaken
    // for a slot still to be filled.
    bool installed = false;
    std::shared_ptr<HostObject> activity;
};

ActivitySlot& Slot() {
    static ActivitySlot slot;
    return slot;
}

}  // namespace

void HostObject::SetMethod(std::string name, Method method) {
    m_Methods[std::move(name)] = std::move(method);
}

bool HostObject::HasMethod(std::string_view name) const {
    return m_Methods.find(name) != m_Methods.end();
}

std::optional<HostValue> HostObject::Call(std::string_view method, std::span<const HostValue> args) {
    // Logged before the lookup, so calls to unknown methods appear in the call log too.
    m_CallLog.emplace_back(method);
    auto it = m_Methods.find(method);
    if (it == m_Methods.end()) return std::nullopt;
    return it->second(args);
}

std::shared_ptr<HostObject> HostObject::CallObject(std::string_view method, std::span<const HostValue> args) {
    auto result = Call(method, args);
    if (!result) return nullptr;
    // Two cases end in null here: a result of another kind, and an object result that is itself
    // null.
    auto* object = std::get_if<std::shared_ptr<HostObject>>(&*result);
    return object ? *object : nullptr;
}

std::optional<std::string> HostObject::CallString(std::string_view method, std::span<const HostValue> args) {
    auto result = Call(method, args);
    if (!result) return std::nullopt;
    auto* text = std::get_if<std::string>(&*result);
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

void HostObject::SetField(std::string name, HostValue value) {
    m_Fields[std::move(name)] = std::move(value);
}

HostValue HostObject::GetField(std::string_view name) const {
    auto it = m_Fields.find(name);
    // A missing field and a field holding monostate look the same to the caller.
    return it == m_Fields.end() ? HostValue{} : it->second;
}

std::shared_ptr<HostObject> HostActivity::Current() {
    ActivitySlot& slot = Slot();
    if (!slot.installed) {
        // If the settings are malformed this throws before installed is set, so the next call
        // tries again.
        slot.activity = FromSettings(*Settings::Current());
        slot.installed = true;
    }
    return slot.activity;
}

void HostActivity::Install(std::shared_ptr<HostObject> activity) {
    Slot() = {true, std::move(activity)};
}

void HostActivity::Reset() {
    Slot() = {};
}

std::shared_ptr<HostObject> HostActivity::FindClass(std::string_view className) {
    if (className != kPlayerClassName) return nullptr;
    auto playerClass = std::make_shared<HostObject>(std::string(kPlayerClassName));
    // The player class is built anew on each call and takes the activity of that moment; one
    // obtained before an Install() keeps the old activity. Without an activity the field is left
    // unset and reads as monostate.
    if (auto activity = Current()) playerClass->SetField("currentActivity", activity);
    return playerClass;
}

std::shared_ptr<HostObject> HostActivity::FromSettings(const Settings& settings) {
    const std::string packageName = settings.GetString(kPackageNameSetting);
    // Read as an optional because an absent version name means there is no package info, while a
    // present one is enough even if it is empty.
    const std::optional<std::string> versionName = settings.FindString(kVersionNameSetting);
    const std::int64_t versionCode = settings.GetInt(kVersionCodeSetting, 0);

    auto info = std::make_shared<HostObject>("PackageInfo");
    info->SetField("packageName", packageName);
    info->SetField("versionName", versionName.value_or(std::string()));
    info->SetField("versionCode", versionCode);

    auto manager = std::make_shared<HostObject>("PackageManager");
    // With a package name "a.b" but no version name, getPackageName still answers "a.b" while
    // getPackageInfo answers nothing.
    const bool known = !packageName.empty() && versionName.has_value();
    // The closures hold shared pointers by value, so the activity keeps the manager alive and the
    // manager keeps the info alive. The chain runs one way, which leaves no reference cycle.
    manager->SetMethod("getPackageInfo", [info, packageName, known](std::span<const HostValue> args) {
        // Any other package, or none described by the settings, is not installed.
        const auto* name = args.empty() ? nullptr : std::get_if<std::string>(&args[0]);
        if (!known || !name || *name != packageName) return HostValue{};
        return HostValue{info};
    });

    auto activity = std::make_shared<HostObject>("Activity");
    activity->SetMethod("getPackageName",
                        [packageName](std::span<const HostValue>) { return HostValue{packageName}; });
    activity->SetMethod("getPackageManager",
                        [manager](std::span<const HostValue>) { return HostValue{manager}; });
    return activity;
}

}  // namespace platform
