/*
 * Keeps typed values in a map and mirrors them in one JSON document. Open reads the file through
 * ParseDocument into a scratch map and adopts it only when the whole document is good; getters and
 * setters then work on memory alone. Setters reach the map through Set, which marks the store
 * dirty, and Save writes the whole map out and clears the mark. Each entry names its own type in
 * the file, so a value comes back as the same variant alternative. ParseDocument has to accept
 * what Save writes, so the two change together.
 */
#include "platform/prefs/prefs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/core/private_file.h"
#include "platform/json/json_reader.h"

namespace platform {
namespace {

using nlohmann::json;

// File layout: {"format": 1, "values": {"KEY": {"int": 1} | {"float": 0.5} | {"text": "..."}}}.
constexpr int kFormat = 1;

std::string Describe(const std::filesystem::path& file, std::string_view what) {
    return "[Prefs]" + std::string(what) + " " + file.string();
}

// JSON has no infinities or NaN; they are kept as the texts "inf", "-inf" and "nan".
json FloatToJson(float f) {
    // The JSON library writes a non-finite number as null, which FloatFromJson refuses, and one
    // refused entry costs the whole document.
    if (std::isnan(f)) return "nan";
    if (std::isinf(f)) return f > 0 ? "inf" : "-inf";
    return static_cast<double>(f);
}

bool FloatFromJson(const json& j, float& out) {
    if (j.is_number()) {
        double d = j.get<double>();
        // Narrowing a double beyond the float range is undefined, so 1e39 is refused here instead
        // of being cast. Whole numbers such as 1 also count as numbers and are accepted.
        if (std::abs(d) > std::numeric_limits<float>::max()) return false;
        out = static_cast<float>(d);
        return true;
    }
    if (j.is_string()) {
        const auto& s = j.get_ref<const std::string&>();
        if (s == "nan")
            out = std::numeric_limits<float>::quiet_NaN();
        else if (s == "inf")
            out = std::numeric_limits<float>::infinity();
        else if (s == "-inf")
            out = -std::numeric_limits<float>::infinity();
        else
            return false;
        return true;
    }
    return false;
}

// Parses the whole document or reports why not; partial results are never kept.
bool ParseDocument(const std::string& text,
                   std::map<std::string, std::variant<int, float, std::string>, std::less<>>& out,
                   std::string& why) {
    // On false, out may already hold the entries before the bad one, so the caller passes a
    // scratch map.
    JsonReader::Error error;
    auto parsed = JsonReader::Parse<json>(text, &error);
    if (!parsed) {
        why = "not valid JSON at " + error.ToString();
        return false;
    }
    json& doc = *parsed;
    if (!doc.is_object() || !doc.contains("format") || !doc.contains("values") ||
        !doc["values"].is_object()) {
        why = "not a preferences document";
        return false;
    }
    if (doc["format"] != kFormat) {
        why = "unknown format " + doc["format"].dump();
        return false;
    }
    for (const auto& [key, entry] : doc["values"].items()) {
        if (!entry.is_object() || entry.size() != 1) {
            why = "bad entry for key \"" + key + "\"";
            return false;
        }
        const auto first = entry.begin();
        const std::string& type = first.key();
        const json& value = first.value();
        // An int outside the range matches no later branch either: {"int": 2147483648} ends in the
        // last else and the document is refused, not cut to fit.
        if (type == "int" && value.is_number_integer() && value >= std::numeric_limits<int>::min() &&
            value <= std::numeric_limits<int>::max()) {
            out[key] = value.get<int>();
        } else if (float f = 0; type == "float" && FloatFromJson(value, f)) {
            out[key] = f;
        } else if (type == "text" && value.is_string()) {
            out[key] = value.get<std::string>();
        } else {
            why = "bad entry for key \"" + key + "\"";
            return false;
        }
    }
    return true;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // write may take less than asked: with 100 bytes to go and 60 taken, the next round sends
        // 40 from 60 bytes further on.
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Makes the rename itself durable; best effort, since some file systems refuse to sync directories.
void SyncDirectory(const std::filesystem::path& dir) {
    // A bare file name such as prefs.json has an empty parent path, which stands for the current
    // directory.
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

Prefs::Prefs(std::filesystem::path file) {
    Open(std::move(file));
}

std::filesystem::path Prefs::FileIn(const std::filesystem::path& persistentDataPath) {
    return persistentDataPath / kFileName;
}

// Unsaved changes to the previous values are dropped; the fault hook stays as it was.
void Prefs::Open(std::filesystem::path file) {
    m_file = std::move(file);
    m_values.clear();
    m_dirty = false;
    m_corrupt = false;

    std::error_code ec;
    if (!std::filesystem::exists(m_file, ec)) return;
    std::ifstream in(m_file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.is_open() || in.bad()) {
        Log::Error(Describe(m_file, "cannot read preferences file") + "; starting with no preferences");
        m_corrupt = true;
        return;
    }
    decltype(m_values) values;
    std::string why;
    if (!ParseDocument(text, values, why)) {
        Log::Error(Describe(m_file, "corrupt preferences file") + " (" + why +
                   "); starting with no preferences, the file is kept until the next save");
        m_corrupt = true;
        return;
    }
    m_values = std::move(values);
}

const Prefs::Entry* Prefs::Find(std::string_view key) const {
    auto it = m_values.find(key);
    // The pointer stays good until that key is erased or the map is emptied or replaced; later
    // inserts do not move map nodes.
    return it == m_values.end() ? nullptr : &it->second;
}

bool Prefs::HasKey(std::string_view key) const {
    return Find(key) != nullptr;
}

int Prefs::GetInt(std::string_view key, int defaultValue) const {
    const Entry* e = Find(key);
    // get_if gives null for another alternative, so nothing is converted: a key set to the float 2
    // reads as the default here.
    const int* v = e ? std::get_if<int>(e) : nullptr;
    return v ? *v : defaultValue;
}

float Prefs::GetFloat(std::string_view key, float defaultValue) const {
    const Entry* e = Find(key);
    const float* v = e ? std::get_if<float>(e) : nullptr;
    return v ? *v : defaultValue;
}

std::string Prefs::GetString(std::string_view key, std::string_view defaultValue) const {
    const Entry* e = Find(key);
    const std::string* v = e ? std::get_if<std::string>(e) : nullptr;
    return v ? *v : std::string(defaultValue);
}

void Prefs::Set(std::string_view key, Entry value) {
    auto it = m_values.find(key);
    if (it == m_values.end()) {
        m_values.emplace(std::string(key), std::move(value));
    } else {
        it->second = std::move(value);
    }
    // Set even when the new value equals the old one; nothing is compared.
    m_dirty = true;
}

void Prefs::SetInt(std::string_view key, int value) {
    Set(key, value);
}
void Prefs::SetFloat(std::string_view key, float value) {
    Set(key, value);
}
void Prefs::SetString(std::string_view key, std::string_view value) {
    Set(key, std::string(value));
}

void Prefs::DeleteKey(std::string_view key) {
    auto it = m_values.find(key);
    if (it == m_values.end()) return;
    m_values.erase(it);
    m_dirty = true;
}

void Prefs::DeleteAll() {
    // Has to look at the map before it is cleared; an already empty store keeps the mark it had.
    if (!m_values.empty()) m_dirty = true;
    m_values.clear();
}

bool Prefs::Save() {
    if (m_file.empty()) return true;

    // An explicit object, so that an empty store writes {} and not null, which ParseDocument would
    // refuse.
    json values = json::object();
    for (const auto& [key, entry] : m_values) {
        if (const int* i = std::get_if<int>(&entry)) {
            values[key] = {{"int", *i}};
        } else if (const float* f = std::get_if<float>(&entry)) {
            values[key] = {{"float", FloatToJson(*f)}};
        } else {
            values[key] = {{"text", std::get<std::string>(entry)}};
        }
    }
    json doc = {{"format", kFormat}, {"values", std::move(values)}};
    // Text that is not UTF-8 cannot go into JSON as it is; invalid bytes become U+FFFD rather than
    // making the whole save fail.
    std::string text = doc.dump(2, ' ', false, json::error_handler_t::replace) + "\n";

    const std::filesystem::path dir = m_file.parent_path();
    std::error_code ec;
    if (!dir.empty()) std::filesystem::create_directories(dir, ec);
    std::filesystem::path temp = m_file;
    temp += ".tmp";

    // Callers pass errno as an argument, so it is saved before close and unlink can change it. An
    // err of 0 means the fault hook asked for the failure, and an fd of -1 that there is nothing
    // to close. The dirty and corrupt marks stay as they are.
    auto fail = [&](const char* what, int err, int fd) {
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        Log::Error(Describe(m_file, std::string("cannot save preferences (") + what + ": " +
                                        (err ? std::strerror(err) : "injected failure") + "); kept"));
        return false;
    };

    if (Fails(SaveStep::Open)) return fail("open", 0, -1);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kPrivateFileMode);
    if (fd < 0) return fail("open", errno, -1);
    ::fchmod(fd, kPrivateFileMode);  // whatever the umask
    if (Fails(SaveStep::Write)) {
        WriteAll(fd, text.data(), text.size() / 2);
        return fail("write", 0, fd);
    }
    if (!WriteAll(fd, text.data(), text.size())) return fail("write", errno, fd);
    if (Fails(SaveStep::Sync)) return fail("sync", 0, fd);
    // The data must be on disk before the rename; otherwise a power cut could leave the new name
    // on a file with missing contents.
    if (::fsync(fd) != 0) return fail("sync", errno, fd);
    // The descriptor is treated as gone even when close fails, so fail gets -1 and does not close
    // it again.
    if (::close(fd) != 0) return fail("close", errno, -1);
    if (Fails(SaveStep::Rename)) return fail("rename", 0, -1);
    if (::rename(temp.c_str(), m_file.c_str()) != 0) return fail("rename", errno, -1);
    SyncDirectory(dir);

    m_dirty = false;
    m_corrupt = false;
    return true;
}

Prefs& Prefs::Shared() {
    static Prefs s_shared;
    return s_shared;
}

void Prefs::OpenShared(const std::filesystem::path& persistentDataPath) {
    // Reopens the one store in place, so references taken earlier from Shared stay valid.
    Shared().Open(FileIn(persistentDataPath));
}

}  // namespace platform
