#pragma once
// Persistent preferences: int, float and text values under text keys, kept in one JSON file in the
// persistent data folder. Saves are atomic, so a crash during a save never loses the previous state.
// Used from the main thread only.
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace platform {

class Prefs {
public:
    static constexpr const char* kFileName = "prefs.json";

    // Points of Save at which a test can make it fail. A failure at Write leaves a partial temporary
    // file behind it first, as a crash in the middle of writing would.
    enum class SaveStep { Open, Write, Sync, Rename };
    // Returns true to make Save fail at that step.
    using FaultHook = std::function<bool(SaveStep step)>;

    // A store without a file: values live in memory, Save writes nothing.
    Prefs() = default;
    // Opens the store backed by file (see Open).
    explicit Prefs(std::filesystem::path file);

    // The preferences file inside a persistent data folder.
    static std::filesystem::path FileIn(const std::filesystem::path& persistentDataPath);

    // Replaces the values with those of file. A missing file means no values. A file that cannot be
    // read or parsed is reported, treated as empty and left untouched until the next Save.
    void Open(std::filesystem::path file);

    bool HasKey(std::string_view key) const;
    // A missing key, or a key holding a value of another type, gives the default.
    int GetInt(std::string_view key, int defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
    // Setting a key replaces its value whatever type it held.
    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Writes every value to a temporary file beside the store, syncs it to disk and renames it over
    // the file. Returns false (and logs why) when that fails; the previous file is then intact and the
    // values stay in memory for the next attempt. Without a file, returns true and writes nothing.
    bool Save();

    const std::filesystem::path& File() const { return m_file; }
    // Values changed since the last successful Open or Save.
    bool IsDirty() const { return m_dirty; }
    // The last Open found a file it could not use.
    bool WasCorrupt() const { return m_corrupt; }

    void SetFaultHook(FaultHook hook) { m_faultHook = std::move(hook); }

    // The process-wide store; until OpenShared it has no file.
    static Prefs& Shared();
    static void OpenShared(const std::filesystem::path& persistentDataPath);

private:
    using Entry = std::variant<int, float, std::string>;

    void Set(std::string_view key, Entry value);
    const Entry* Find(std::string_view key) const;
    bool Fails(SaveStep step) const { return m_faultHook && m_faultHook(step); }

    std::filesystem::path m_file;
    std::map<std::string, Entry, std::less<>> m_values;
    bool m_dirty = false;
    bool m_corrupt = false;
    FaultHook m_faultHook;
};

}  // namespace platform
