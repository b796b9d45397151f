#include "content/mrv_version.h"

#include <cctype>
#include <charconv>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/string_util.h"
#include "platform/device/host_activity.h"
#include "platform/reflect/type_builder.h"

const MRVVersion MRVVersion::DefaultValue{};

namespace {

// A decimal 32-bit integer with optional surrounding white space and sign; 0 when it does not parse
// (overflow included).
std::int32_t ParsePart(std::string_view part) {
    part = platform::TrimWhitespace(part);
    bool negative = false;
    if (!part.empty() && (part.front() == '+' || part.front() == '-')) {
        negative = part.front() == '-';
        part.remove_prefix(1);
    }
    if (part.empty() || !std::isdigit(static_cast<unsigned char>(part.front()))) return 0;
    std::int64_t magnitude = 0;
    const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), magnitude);
    if (ec != std::errc() || end != part.data() + part.size()) return 0;
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value < INT32_MIN || value > INT32_MAX) return 0;
    return static_cast<std::int32_t>(value);
}

}  // namespace

MRVVersion::MRVVersion(std::string_view text) {
    if (text.empty()) return;
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t dot = text.find('.', start);
        parts.push_back(
            text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    if (parts.size() > 4) return;
    std::int32_t* fields[] = {&MajorValue, &MinorValue, &FixValue, &BuildCode};
    for (std::size_t i = 0; i < parts.size(); ++i) *fields[i] = ParsePart(parts[i]);
}

MRVVersion::MRVVersion(std::uint32_t major, std::uint32_t minor, std::uint32_t fix)
    : MajorValue(static_cast<std::int32_t>(major & 0xffu)),
      MinorValue(static_cast<std::int32_t>(minor & 0xffu)),
      FixValue(static_cast<std::int32_t>(fix & 0xffu)) {}

MRVVersion::MRVVersion(std::uint32_t major, std::uint32_t minor, std::uint32_t fix, std::uint32_t build)
    : MRVVersion(major, minor, fix) {
    BuildCode = static_cast<std::int32_t>(build);
}

std::uint32_t MRVVersion::ToValue() const {
    return (static_cast<std::uint32_t>(MajorValue) << 24) + (static_cast<std::uint32_t>(MinorValue) << 16) +
           (static_cast<std::uint32_t>(FixValue) << 8);
}

std::string MRVVersion::ToString() const {
    return std::to_string(MajorValue) + "." + std::to_string(MinorValue) + "." + std::to_string(FixValue);
}

MRVVersion MRVVersion::AppVersion() {
    if (!s_LocalVersion) s_LocalVersion = GetLocalVersion();
    if (!s_LocalVersion) return DefaultValue;
    return MRVVersion(s_LocalVersion->VersionName + "." + std::to_string(s_LocalVersion->VersionCode));
}

std::optional<MRVVersion::LocalVersion> MRVVersion::GetLocalVersion() {
    using platform::HostObject;
    using platform::HostValue;
    std::shared_ptr<HostObject> activity = platform::HostActivity::Current();
    if (!activity) platform::Log::Error("GetLocalVersion: the host activity was not found.");
    const std::string packageName = activity ? activity->CallString("getPackageName").value_or("") : "";
    std::shared_ptr<HostObject> manager = activity ? activity->CallObject("getPackageManager") : nullptr;
    if (!manager) {
        platform::Log::Error("GetLocalVersion PackageManager not found.");
        return std::nullopt;
    }
    const HostValue args[] = {packageName, std::int64_t{0}};
    std::shared_ptr<HostObject> info = manager->CallObject("getPackageInfo", args);
    if (!info) {
        platform::Log::Error("GetLocalVersion PackageInfo not found.");
        return std::nullopt;
    }
    LocalVersion local;
    const HostValue name = info->GetField("versionName");
    if (auto* text = std::get_if<std::string>(&name)) local.VersionName = *text;
    const HostValue code = info->GetField("versionCode");
    if (auto* number = std::get_if<std::int64_t>(&code))
        local.VersionCode = static_cast<std::int32_t>(*number);
    return local;
}

void RegisterMrvVersionTypes() {
    using namespace platform;
    Register<MRVVersion::LocalVersion>("LocalVersion")
        .Doc("The installed package's version name and code.")
        .Constructor<>()
        .Field("VersionName", &MRVVersion::LocalVersion::VersionName)
        .Field("VersionCode", &MRVVersion::LocalVersion::VersionCode);
    Register<MRVVersion>("MRVVersion")
        .Doc("A version compared as major * 2^24 + minor * 2^16 + fix * 2^8 (the build code does not count).")
        .Constructor<>()
        .Constructor([](const std::string& text) { return MRVVersion(text); }, {"version"})
        .Constructor([](const MRVVersion& other) { return MRVVersion(other); }, {"other"})
        .Constructor([](std::uint32_t major, std::uint32_t minor,
                        std::uint32_t fix) { return MRVVersion(major, minor, fix); },
                     {"major", "minor", "fix"})
        .Constructor([](std::uint32_t major, std::uint32_t minor, std::uint32_t fix,
                        std::uint32_t build) { return MRVVersion(major, minor, fix, build); },
                     {"major", "minor", "fix", "build"})
        .Field("MajorValue", &MRVVersion::MajorValue)
        .Field("MinorValue", &MRVVersion::MinorValue)
        .Field("FixValue", &MRVVersion::FixValue)
        .Field("BuildCode", &MRVVersion::BuildCode)
        .Method("ToValue", &MRVVersion::ToValue)
        .Method("ToString", &MRVVersion::ToString)
        .Method("__tostring", &MRVVersion::ToString)
        .StaticProperty("DefaultValue", [] { return MRVVersion::DefaultValue; })
        .StaticMethod("AppVersion", &MRVVersion::AppVersion)
        .StaticMethod("GetLocalVersion", &MRVVersion::GetLocalVersion)
        .StaticMethod("__eq", [](const MRVVersion& a, const MRVVersion& b) { return a == b; })
        .StaticMethod("__lt", [](const MRVVersion& a, const MRVVersion& b) { return a < b; })
        .StaticMethod("__le", [](const MRVVersion& a, const MRVVersion& b) { return a <= b; });
}
