#pragma once
// Build configuration of the client, read from the current settings and checked against its stated forms.
#include <string>
#include <string_view>

namespace platform {
class Settings;
}

class AppConfig {
public:
    // Setting keys.
    static constexpr std::string_view kSecretKeySetting = "SECRET_KEY";
    static constexpr std::string_view kProjectCodeSetting = "PROJECT_CODE";
    static constexpr std::string_view kProjectUuidSetting = "G_UOS_PROJECT_UUID";
    static constexpr std::string_view kCdnBaseUrlSetting = "CDN_BASE_URL";
    static constexpr std::string_view kRemoteBaseUrlSetting = "REMOTE_BASE_URL";

    static constexpr std::string_view G_CONTENT_RELATIVE_PATH = "Assets/Contents/";
    static constexpr std::string_view G_LUA_PROJECT_FOLDER = "Lua";

    // Set at start-up when the grey-mode marker exists; read by C_CDN_URL at each use.
    static inline bool G_GREY_MODE = false;

    // Read from the current settings (platform::Settings::Current()); a malformed or missing value throws
    // platform::SettingsError naming the key. The secret key is never quoted in an error.
    static std::string G_CONTENT_ABSOLUTE_PATH();
    static std::string G_LUA_PROJECT_PATH();
    static std::string PROJECT_CODE();
    static std::string SECRET_KEY();
    static std::string G_UOS_PROJECT_UUID();
    static std::string C_CDN_URL();
    static std::string C_REMOTE_URL();

    // Checks every build setting of the current settings and throws one SettingsError listing each problem
    // (folders are checked by whoever needs them).
    static void Check();
    // The script and log pass phrase alone, for tools that need nothing else.
    static std::string ReadSecretKey(const platform::Settings& settings);
};
