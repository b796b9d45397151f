#pragma once
// Build and run settings: a JSON file shipped in the application data folder, overridden by `--set key=value`
// on the command line. Keys are dotted paths into nested objects ("sdk.crash.appId").
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform {

class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A stated form a text setting must have. Errors quote the value only for forms that are not secret.
struct Form {
    std::string description;
    std::function<bool(std::string_view)> accepts;
    bool quoteValue = false;

    static Form HexChars(std::size_t count);                           // exactly count hexadecimal characters
    static Form Digits(std::size_t count);                             // exactly count decimal digits
    static Form Uuid();                                                // 8-4-4-4-12 hexadecimal digits
    static Form HexBytes(std::size_t minBytes, std::size_t maxBytes);  // even-length hex of min..max bytes
    // scheme://host[:port], no trailing slash, query or fragment; with a path, exactly that path follows.
    static Form Url();
    static Form UrlWithPath(std::string path);
    static Form NonEmpty();
};

// Where settings and folders come from; empty members are absent. Command-line paths resolve against the
// working directory, paths in the settings file against the file's folder.
struct SettingsSources {
    std::filesystem::path appDataDir{};         // --app-dir
    std::filesystem::path settingsFile{};       // --settings (default: <app data>/settings.json when present)
    std::filesystem::path persistentDataDir{};  // --data-dir
    std::vector<std::string> overrides{};       // --set key=value, applied in order
};

class Settings {
public:
    static constexpr std::string_view kFileName = "settings.json";
    static constexpr std::string_view kAppDataDirKey = "APP_DATA_DIR";
    static constexpr std::string_view kPersistentDataDirKey = "PERSISTENT_DATA_DIR";

    Settings();

    static Settings FromJsonText(std::string_view text, std::string_view origin = "settings");
    static Settings FromFile(const std::filesystem::path& file);
    // File, overrides and folders as a program's command line gives them; throws SettingsError.
    static Settings Load(const SettingsSources& sources);

    // "a.b.c=value": the value is kept as text; typed getters convert it.
    void ApplyOverride(std::string_view assignment);
    void Set(std::string_view key, nlohmann::json value);

    bool Has(std::string_view key) const;
    std::optional<std::string> FindString(std::string_view key) const;
    std::string GetString(std::string_view key, std::string_view fallback = {}) const;
    std::int64_t GetInt(std::string_view key, std::int64_t fallback) const;
    double GetDouble(std::string_view key, double fallback) const;
    bool GetBool(std::string_view key, bool fallback) const;

    // Missing or malformed values throw SettingsError naming the key and the form.
    std::string RequireString(std::string_view key) const;
    std::string RequireString(std::string_view key, const Form& form) const;
    // Nullopt when absent; throws when present but not of the form.
    std::optional<std::string> FindString(std::string_view key, const Form& form) const;

    // Application data folder (read-only to the runtime) and persistent data folder (everything written).
    bool HasAppDataDir() const { return !m_AppDataDir.empty(); }
    bool HasPersistentDataDir() const { return !m_PersistentDataDir.empty(); }
    const std::filesystem::path& AppDataDir() const;         // throws SettingsError when unset
    const std::filesystem::path& PersistentDataDir() const;  // throws SettingsError when unset
    void SetAppDataDir(std::filesystem::path dir);
    void SetPersistentDataDir(std::filesystem::path dir);

    const nlohmann::json& Json() const { return m_Root; }

    // The process-wide settings service; an empty Settings until one is installed.
    static std::shared_ptr<const Settings> Current();
    static void SetCurrent(std::shared_ptr<const Settings> settings);

private:
    const nlohmann::json* Find(std::string_view key) const;

    nlohmann::json m_Root;
    std::filesystem::path m_AppDataDir;
    std::filesystem::path m_PersistentDataDir;
};

}  // namespace platform
