/*
 * Serves the build settings as checked strings to the rest of the client and to scripts. The
 * string accessors go through Current(), which keeps one snapshot of checked values and builds a
 * new one when the platform's current settings object is a different one. A bad value does not
 * spoil the others: its error text is stored beside it, thrown when that value is asked for, and
 * gathered with the rest by Check(). ReadSecretKey() works on the settings it is given and leaves
 * the snapshot alone.
 */
#include "shell/app_config.h"

#include <array>
#include <memory>
#include <mutex>

#include "platform/reflect/type_builder.h"
#include "platform/settings/settings.h"

namespace {

using platform::Form;
using platform::Settings;
using platform::SettingsError;

// One setting read and checked; a problem is kept and thrown by whoever asks for that setting.
struct Checked {
    std::string value;
    std::string problem;

    const std::string& Get() const {
        if (!problem.empty()) throw SettingsError(problem);
        return value;
    }
};

// A checked view of one settings object; rebuilt whenever the current settings are replaced.
struct Values {
    std::shared_ptr<const Settings> source;
    Checked secretKey, projectCode, projectUuid, cdnBaseUrl, remoteBaseUrl, appDataDir;

    // Check() sees only what is listed here, so a new build setting must be added to this array
    // and to its size. The pointers lead into this object and last as long as it does.
    std::array<const Checked*, 5> All() const {
        return {&secretKey, &projectCode, &projectUuid, &cdnBaseUrl, &remoteBaseUrl};
    }
};

Checked Read(const Settings& settings, std::string_view key, const Form& form) {
    try {
        return {settings.RequireString(key, form), {}};
    } catch (const SettingsError& e) {
        return {{}, e.what()};
    }
}

// If something other than a SettingsError is thrown here, Current() keeps its previous snapshot,
// as the assignment is never reached.
std::shared_ptr<const Values> Build(std::shared_ptr<const Settings> settings) {
    auto v = std::make_shared<Values>();
    v->secretKey = Read(*settings, AppConfig::kSecretKeySetting, Form::HexChars(64));
    v->projectCode = Read(*settings, AppConfig::kProjectCodeSetting, Form::Digits(32));
    v->projectUuid = Read(*settings, AppConfig::kProjectUuidSetting, Form::Uuid());
    v->cdnBaseUrl = Read(*settings, AppConfig::kCdnBaseUrlSetting, Form::Url());
    v->remoteBaseUrl = Read(*settings, AppConfig::kRemoteBaseUrlSetting, Form::UrlWithPath("/v1"));
    try {
        v->appDataDir.value = settings->AppDataDir().string();
    } catch (const SettingsError& e) {
        v->appDataDir.problem = e.what();
    }
    // Moved last because the reads above still use `settings`. Holding the object also keeps its
    // address from being reused, which the pointer comparison in Current() relies on.
    v->source = std::move(settings);
    return v;
}

std::shared_ptr<const Values> Current() {
    static std::mutex mutex;
    static std::shared_ptr<const Values> cached;
    auto settings = Settings::Current();
    // The lock covers the build too, so threads arriving together do not build twice. Callers get
    // their own shared_ptr, which keeps their snapshot alive when another thread replaces it.
    std::lock_guard lock(mutex);
    if (!cached || cached->source != settings) cached = Build(std::move(settings));
    return cached;
}

}  // namespace

std::string AppConfig::G_CONTENT_ABSOLUTE_PATH() {
    return Current()->appDataDir.Get() + "/Contents";
}

std::string AppConfig::G_LUA_PROJECT_PATH() {
    return Current()->appDataDir.Get() + "/" + std::string(G_LUA_PROJECT_FOLDER);
}

std::string AppConfig::PROJECT_CODE() {
    return Current()->projectCode.Get();
}
std::string AppConfig::SECRET_KEY() {
    return Current()->secretKey.Get();
}
std::string AppConfig::G_UOS_PROJECT_UUID() {
    return Current()->projectUuid.Get();
}

std::string AppConfig::C_CDN_URL() {
    // One snapshot supplies both parts, so a change of settings between them cannot join one
    // object's base address to another's project id.
    const auto v = Current();
    return v->cdnBaseUrl.Get() + "/client_api/v1/buckets/" + v->projectUuid.Get() +
           (G_GREY_MODE ? "/release_by_badge/latest/content" : "/release_by_badge/current/content");
}

std::string AppConfig::C_REMOTE_URL() {
    return Current()->remoteBaseUrl.Get();
}

void AppConfig::Check() {
    const auto v = Current();
    std::string problems;
    // Two bad settings give "settings: first problem; second problem".
    for (const Checked* c : v->All())
        if (!c->problem.empty()) problems += (problems.empty() ? "" : "; ") + c->problem;
    if (!problems.empty()) throw SettingsError("settings: " + problems);
}

std::string AppConfig::ReadSecretKey(const Settings& settings) {
    return settings.RequireString(kSecretKeySetting, Form::HexChars(64));
}

// Scripts see the addresses and paths, never the pass phrase nor the project code.
void RegisterAppConfigTypes() {
    platform::Register<AppConfig>("AppConfig")
        .Static()
        .StaticProperty("G_CONTENT_RELATIVE_PATH",
                        [] { return std::string(AppConfig::G_CONTENT_RELATIVE_PATH); })
        .StaticProperty("G_LUA_PROJECT_FOLDER", [] { return std::string(AppConfig::G_LUA_PROJECT_FOLDER); })
        .StaticProperty("G_CONTENT_ABSOLUTE_PATH", [] { return AppConfig::G_CONTENT_ABSOLUTE_PATH(); })
        .StaticProperty("G_LUA_PROJECT_PATH", [] { return AppConfig::G_LUA_PROJECT_PATH(); })
        .StaticProperty("G_UOS_PROJECT_UUID", [] { return AppConfig::G_UOS_PROJECT_UUID(); })
        .StaticProperty(
            "G_GREY_MODE", [] { return AppConfig::G_GREY_MODE; },
            [](bool on) { AppConfig::G_GREY_MODE = on; })
        .StaticProperty("C_CDN_URL", [] { return AppConfig::C_CDN_URL(); })
        .StaticProperty("C_REMOTE_URL", [] { return AppConfig::C_REMOTE_URL(); });
}
