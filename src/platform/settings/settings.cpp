/*
 * Reads settings from JSON, lays command-line overrides over them and hands values out as checked
 * text, numbers, booleans and folders. Load drives the sequence: parse the file, apply the
 * overrides through Set, then work out the two folders from arguments or from the merged settings.
 * The getters go through Find, which walks a dotted key and treats null as absent; an absent value
 * gives a fallback or nullopt, while a present value of the wrong kind throws SettingsError. Form
 * objects add a check on the text's shape. A mutex-guarded slot holds the Settings shared by the
 * whole process.
 */
#include "platform/settings/settings.h"

#include <cctype>
#include <charconv>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/json/json_reader.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// The cast matters because the <cctype> functions are undefined for negative values, which a plain
// char may hold for non-ASCII bytes.
bool IsHex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string Quote(std::string_view key) {
    return "setting '" + std::string(key) + "'";
}

// Always yields at least one part, and keeps empty ones: "a..b" gives "a", "", "b", which lets Set
// refuse such a key. The views point into `key` and must not outlive its text.
std::vector<std::string_view> SplitKey(std::string_view key) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const auto dot = key.find('.', start);
        parts.push_back(
            key.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return parts;
}

std::string Describe(const nlohmann::json& value) {
    if (value.is_string()) return "'" + value.get<std::string>() + "'";
    return value.dump();
}

// Makes a path absolute against `base`, or against the working directory when `base` is empty. The
// clean-up is purely lexical, so the path need not exist and symbolic links are not resolved.
fs::path Normalize(const fs::path& path, const fs::path& base) {
    fs::path p = path.is_absolute() ? path : (base.empty() ? fs::absolute(path) : base / path);
    p = p.lexically_normal();
    // A trailing slash leaves an empty file name, so "/data/app/" becomes "/data/app"; without
    // this, parent_path() would only strip the slash instead of going up a folder. The root itself
    // is kept.
    if (!p.has_filename() && p.has_parent_path() && p != p.root_path()) p = p.parent_path();
    return p;
}

// scheme "://" host [":" port] [path]; returns the path part, or nullopt when not of that shape.
std::optional<std::string_view> UrlPath(std::string_view url) {
    const auto sep = url.find("://");
    if (sep == std::string_view::npos || sep == 0) return std::nullopt;
    const auto scheme = url.substr(0, sep);
    if (!std::isalpha(static_cast<unsigned char>(scheme[0]))) return std::nullopt;
    for (const char c : scheme)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return std::nullopt;
    const auto rest = url.substr(sep + 3);
    const auto slash = rest.find('/');
    const auto authority = rest.substr(0, slash);
    const auto path = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
    // An '@' would mean user information before the host, which is not part of the accepted shape.
    // The test for emptiness also makes the host.front() below valid.
    if (authority.empty() || authority.find('@') != std::string_view::npos) return std::nullopt;
    std::string_view host = authority;
    // A bracketed literal contains colons of its own, so the port is looked for only after the
    // closing bracket; "[::1]:8080" splits into "[::1]" and "8080".
    if (host.front() == '[') {  // IPv6 literal
        const auto close = host.find(']');
        if (close == std::string_view::npos || close == 1) return std::nullopt;
        const auto after = host.substr(close + 1);
        if (!after.empty() && after.front() != ':') return std::nullopt;
        host = host.substr(0, close + 1);
        if (!after.empty()) {
            const auto port = after.substr(1);
            if (port.empty() || port.size() > 5) return std::nullopt;
            for (const char c : port)
                if (!IsDigit(c)) return std::nullopt;
        }
    } else if (const auto colon = host.find(':'); colon != std::string_view::npos) {
        const auto port = host.substr(colon + 1);
        host = host.substr(0, colon);
        if (port.empty() || port.size() > 5) return std::nullopt;
        for (const char c : port)
            if (!IsDigit(c)) return std::nullopt;
    }
    // Catches an authority that is only a port, such as ":80", where cutting at the colon leaves
    // nothing.
    if (host.empty()) return std::nullopt;
    if (host.front() != '[')
        for (const char c : host)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.' && c != '_')
                return std::nullopt;
    // The host loop has not seen the path, so the whole text is scanned here for a query, a
    // fragment or white space.
    for (const char c : url)
        if (c == '?' || c == '#' || std::isspace(static_cast<unsigned char>(c))) return std::nullopt;
    if (!path.empty() && path.back() == '/') return std::nullopt;
    return path;
}

// The mutex guards the pointer, not the Settings behind it, which are const. Starting from an
// empty Settings means Current has something to return before SetCurrent is called.
struct CurrentSlot {
    std::mutex mutex;
    std::shared_ptr<const Settings> settings = std::make_shared<const Settings>();
};

CurrentSlot& Slot() {
    static CurrentSlot slot;
    return slot;
}

}  // namespace

// quoteValue keeps its default of false here, as in Digits and HexBytes, so an error states only
// the length of the refused text and not the text.
Form Form::HexChars(std::size_t count) {
    return {std::to_string(count) + " hexadecimal characters", [count](std::string_view v) {
                if (v.size() != count) return false;
                for (const char c : v)
                    if (!IsHex(c)) return false;
                return true;
            }};
}

Form Form::Digits(std::size_t count) {
    return {std::to_string(count) + " decimal digits", [count](std::string_view v) {
                if (v.size() != count) return false;
                for (const char c : v)
                    if (!IsDigit(c)) return false;
                return true;
            }};
}

Form Form::Uuid() {
    return {"a UUID of the form 8-4-4-4-12 hexadecimal digits",
            [](std::string_view v) {
                // 32 digits and 4 dashes make 36 characters; the dashes stand at indices 8, 13, 18
                // and 23, right after the groups of 8, 4, 4 and 4.
                if (v.size() != 36) return false;
                for (std::size_t i = 0; i < v.size(); ++i) {
                    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
                    if (dash ? v[i] != '-' : !IsHex(v[i])) return false;
                }
                return true;
            },
            true};
}

Form Form::HexBytes(std::size_t minBytes, std::size_t maxBytes) {
    return {"hexadecimal text of " + std::to_string(minBytes) + " to " + std::to_string(maxBytes) + " bytes",
            [minBytes, maxBytes](std::string_view v) {
                // Each byte takes two characters, so limits of 16 and 32 bytes admit even lengths
                // from 32 to 64.
                if (v.size() % 2 != 0 || v.size() < 2 * minBytes || v.size() > 2 * maxBytes) return false;
                for (const char c : v)
                    if (!IsHex(c)) return false;
                return true;
            }};
}

Form Form::Url() {
    return {"a URL with scheme and host and no path (e.g. https://cdn.example.com)",
            [](std::string_view v) {
                const auto path = UrlPath(v);
                // Two different tests: `path` is false when the text is not a URL of the accepted
                // shape, and path->empty() holds when nothing follows the authority.
                return path && path->empty();
            },
            true};
}

// The path must match exactly. Since UrlPath refuses a final slash, a `path` given with one would
// match no URL. The lambda holds its own copy because the Form outlives the parameter.
Form Form::UrlWithPath(std::string path) {
    return {"a URL with scheme and host and the path " + path + " (e.g. https://api.example.com" + path + ")",
            [path](std::string_view v) {
                const auto p = UrlPath(v);
                return p && *p == path;
            },
            true};
}

Form Form::NonEmpty() {
    return {"a non-empty text", [](std::string_view v) { return !v.empty(); }, true};
}

Settings::Settings() : m_Root(nlohmann::json::object()) {}

Settings Settings::FromJsonText(std::string_view text, std::string_view origin) {
    Settings s;
    JsonReader::Error error;
    auto root = JsonReader::Parse<nlohmann::json>(text, &error);
    if (!root) throw SettingsError(std::string(origin) + ": invalid JSON at " + error.ToString());
    s.m_Root = std::move(*root);
    // Find looks only into objects, so without this check a file holding an array, say, would load
    // and then report every setting as absent.
    if (!s.m_Root.is_object()) throw SettingsError(std::string(origin) + ": must hold a JSON object");
    return s;
}

Settings Settings::FromFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw SettingsError("settings file '" + file.string() + "' cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    return FromJsonText(text.str(), "settings file '" + file.string() + "'");
}

// The order of steps matters: reading a file replaces `s` entirely, so overrides come after it,
// and the folders come last so that they see overridden keys. A file named explicitly must be
// readable, while the default one may be absent.
Settings Settings::Load(const SettingsSources& sources) {
    Settings s;
    fs::path fileDir;
    if (!sources.settingsFile.empty()) {
        s = FromFile(sources.settingsFile);
        fileDir = Normalize(sources.settingsFile, {}).parent_path();
    } else if (!sources.appDataDir.empty()) {
        const auto candidate = sources.appDataDir / kFileName;
        if (fs::exists(candidate)) {
            s = FromFile(candidate);
            fileDir = Normalize(candidate, {}).parent_path();
        }
    }

    // Folder settings given in the file resolve against the file; those given by --set against the cwd.
    auto baseFor = [&](std::string_view key) {
        // An override of the same key clears the base, which makes Normalize use the working
        // directory. With a file in /opt/app, "data" written in it becomes /opt/app/data, but
        // given by an override it resolves against the working directory.
        fs::path base = fileDir;
        for (const auto& o : sources.overrides)
            if (std::string_view(o).substr(0, o.find('=')) == key) base.clear();
        return base;
    };
    // Applied in order, so the last of several assignments to one key wins.
    for (const auto& o : sources.overrides) s.ApplyOverride(o);

    if (!sources.appDataDir.empty())
        s.m_AppDataDir = Normalize(sources.appDataDir, {});
    else if (auto v = s.FindString(kAppDataDirKey); v && !v->empty())
        s.m_AppDataDir = Normalize(*v, baseFor(kAppDataDirKey));
    else
        s.m_AppDataDir = fileDir;

    // Unlike the application data folder, this one does not fall back to the settings file's
    // folder: with neither an argument nor a setting it stays empty, and PersistentDataDir()
    // throws when asked.
    if (!sources.persistentDataDir.empty())
        s.m_PersistentDataDir = Normalize(sources.persistentDataDir, {});
    else if (auto v = s.FindString(kPersistentDataDirKey); v && !v->empty())
        s.m_PersistentDataDir = Normalize(*v, baseFor(kPersistentDataDirKey));
    return s;
}

void Settings::ApplyOverride(std::string_view assignment) {
    // Only the first '=' separates, so the value may contain more of them: "a.b=x=y" stores "x=y"
    // under a.b. "a=" stores an empty text, which is present and not absent.
    const auto eq = assignment.find('=');
    if (eq == std::string_view::npos || eq == 0)
        throw SettingsError("invalid --set '" + std::string(assignment) + "': expected key=value");
    Set(assignment.substr(0, eq), std::string(assignment.substr(eq + 1)));
}

// Walks down from the root, creating what is missing: operator[] inserts a null for a new name,
// and the next round turns that null into an object. An existing value that is neither null nor an
// object is never replaced by one on the way.
void Settings::Set(std::string_view key, nlohmann::json value) {
    const auto parts = SplitKey(key);
    nlohmann::json* node = &m_Root;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].empty()) throw SettingsError(Quote(key) + ": empty part in the key");
        if (node->is_null()) *node = nlohmann::json::object();
        if (!node->is_object()) {
            std::string prefix;
            // Names the part of the key already walked: for "a.b.c" where a.b holds a text, the
            // failure comes at i = 2 and the prefix is "a.b".
            for (std::size_t j = 0; j < i; ++j) prefix += (j ? "." : "") + std::string(parts[j]);
            throw SettingsError(Quote(key) + ": '" + prefix + "' is not an object");
        }
        node = &(*node)[std::string(parts[i])];
    }
    *node = std::move(value);
}

// Uses find() and not operator[], so a lookup inserts nothing. The pointer leads into m_Root and
// is good only until the settings change.
const nlohmann::json* Settings::Find(std::string_view key) const {
    const nlohmann::json* node = &m_Root;
    for (const auto part : SplitKey(key)) {
        if (!node->is_object()) return nullptr;
        const auto it = node->find(std::string(part));
        if (it == node->end()) return nullptr;
        node = &*it;
    }
    return node->is_null() ? nullptr : node;
}

bool Settings::Has(std::string_view key) const {
    return Find(key) != nullptr;
}

std::optional<std::string> Settings::FindString(std::string_view key) const {
    const auto* v = Find(key);
    if (!v) return std::nullopt;
    if (v->is_string()) return v->get<std::string>();
    // A number or boolean written without quotes in the file is given as its JSON text, 42 as "42"
    // and true as "true". Arrays and objects throw.
    if (v->is_number() || v->is_boolean()) return v->dump();
    throw SettingsError(Quote(key) + ": expected a text, got " + std::string(v->type_name()));
}

std::string Settings::GetString(std::string_view key, std::string_view fallback) const {
    auto v = FindString(key);
    return v ? std::move(*v) : std::string(fallback);
}

std::int64_t Settings::GetInt(std::string_view key, std::int64_t fallback) const {
    const auto* v = Find(key);
    if (!v) return fallback;
    if (v->is_number_integer()) return v->get<std::int64_t>();
    // Overrides are stored as text, so numbers given on the command line arrive here as strings.
    if (v->is_string()) {
        const auto& text = v->get_ref<const std::string&>();
        std::int64_t out = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
        // The whole text must be consumed: "12px" stops early and "" yields no number, so both
        // throw, as does a value too large for 64 bits. A JSON 3.0 is a floating-point number and
        // is refused as well.
        if (ec == std::errc{} && end == text.data() + text.size() && !text.empty()) return out;
    }
    throw SettingsError(Quote(key) + ": expected an integer, got " + Describe(*v));
}

double Settings::GetDouble(std::string_view key, double fallback) const {
    const auto* v = Find(key);
    if (!v) return fallback;
    // Integers count as numbers too, so a JSON 2 is returned as 2.0.
    if (v->is_number()) return v->get<double>();
    if (v->is_string()) {
        const auto& text = v->get_ref<const std::string&>();
        double out = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
        if (ec == std::errc{} && end == text.data() + text.size() && !text.empty()) return out;
    }
    throw SettingsError(Quote(key) + ": expected a number, got " + Describe(*v));
}

bool Settings::GetBool(std::string_view key, bool fallback) const {
    const auto* v = Find(key);
    if (!v) return fallback;
    if (v->is_boolean()) return v->get<bool>();
    if (v->is_string()) {
        const auto& text = v->get_ref<const std::string&>();
        // The match is exact and case-sensitive: "True" or "yes" falls through to the error, as
        // does a JSON number other than 0 and 1.
        if (text == "true" || text == "1") return true;
        if (text == "false" || text == "0") return false;
    }
    if (v->is_number_integer() && (v->get<std::int64_t>() == 0 || v->get<std::int64_t>() == 1))
        return v->get<std::int64_t>() == 1;
    throw SettingsError(Quote(key) + ": expected true or false, got " + Describe(*v));
}

// Present but empty text is accepted; pass Form::NonEmpty() to the overload with a form to refuse
// it.
std::string Settings::RequireString(std::string_view key) const {
    auto v = FindString(key);
    if (!v) throw SettingsError(Quote(key) + " is missing");
    return std::move(*v);
}

std::optional<std::string> Settings::FindString(std::string_view key, const Form& form) const {
    auto v = FindString(key);
    if (!v) return std::nullopt;
    // The form sees the converted text, so an unquoted 1234 in the file can satisfy Digits(4).
    if (!form.accepts(*v)) {
        std::string message = Quote(key) + ": expected " + form.description + ", got ";
        message +=
            form.quoteValue ? "'" + *v + "'" : "a text of " + std::to_string(v->size()) + " characters";
        throw SettingsError(message);
    }
    return v;
}

std::string Settings::RequireString(std::string_view key, const Form& form) const {
    // A value of the wrong form already throws inside FindString, so an empty result here means
    // the key is absent or null.
    auto v = FindString(key, form);
    if (!v) throw SettingsError(Quote(key) + " is missing (expected " + form.description + ")");
    return std::move(*v);
}

const fs::path& Settings::AppDataDir() const {
    if (m_AppDataDir.empty())
        throw SettingsError("no application data folder: give --app-dir or the setting " +
                            std::string(kAppDataDirKey));
    return m_AppDataDir;
}

const fs::path& Settings::PersistentDataDir() const {
    if (m_PersistentDataDir.empty())
        throw SettingsError("no persistent data folder: give --data-dir or the setting " +
                            std::string(kPersistentDataDirKey));
    return m_PersistentDataDir;
}

void Settings::SetAppDataDir(fs::path dir) {
    // An empty path is stored unchanged and means unset, so HasAppDataDir() answers false
    // afterwards; Normalize is for real paths only.
    m_AppDataDir = dir.empty() ? dir : Normalize(dir, {});
}
void Settings::SetPersistentDataDir(fs::path dir) {
    m_PersistentDataDir = dir.empty() ? dir : Normalize(dir, {});
}

// Returns a shared pointer copied under the lock. A caller that keeps it goes on seeing the same
// Settings after SetCurrent installs others, so code that needs the new values must ask again.
std::shared_ptr<const Settings> Settings::Current() {
    auto& slot = Slot();
    std::lock_guard lock(slot.mutex);
    return slot.settings;
}

void Settings::SetCurrent(std::shared_ptr<const Settings> settings) {
    // Null is turned into an empty Settings, which lets callers of Current dereference the result
    // without a test.
    if (!settings) settings = std::make_shared<const Settings>();
    auto& slot = Slot();
    std::lock_guard lock(slot.mutex);
    slot.settings = std::move(settings);
}

}  // namespace platform
