/*
 * Turns a release folder into a map from script entry to encrypted bytes, and answers whether
 * those bytes can stand in for a freshly encrypted script. Load must run first: it picks the
 * catalog with the highest version, opens the bundles that hold locations labelled "lua" and
 * copies their entries into memory. Reuse then compares plain text, not ciphertext, so both the
 * script and the key have to match.
 */
#include "previous_scripts.h"

#include <algorithm>

#include "lua/aes_encryption.h"
#include "pack_command.h"
#include "platform/content/bundle_cache.h"
#include "platform/content/content_bundle.h"
#include "platform/content/content_catalog.h"
#include "platform/content/content_paths.h"

namespace fs = std::filesystem;

namespace {

// "catalog_1.2.10.json" -> {1, 2, 10}; empty for other names.
std::vector<int> CatalogVersion(const std::string& fileName) {
    const std::string prefix = "catalog_", suffix = ".json";
    if (fileName.size() <= prefix.size() + suffix.size() || fileName.rfind(prefix, 0) != 0 ||
        fileName.compare(fileName.size() - suffix.size(), suffix.size(), suffix) != 0)
        return {};
    std::vector<int> parts;
    std::string digits;
    // The added dot closes the last part: without it "1.2.10" would end with "10" still in digits
    // and give {1, 2}.
    for (char c : fileName.substr(prefix.size(), fileName.size() - prefix.size() - suffix.size()) + ".") {
        if (c == '.') {
            // Nine digits at most keep std::stoi within int; an empty part, as in "1..2", rejects
            // the whole name.
            if (digits.empty() || digits.size() > 9) return {};
            parts.push_back(std::stoi(digits));
            digits.clear();
        } else if (c >= '0' && c <= '9') {
            digits += c;
        } else {
            return {};
        }
    }
    return parts;
}

}  // namespace

PreviousScripts PreviousScripts::Load(const fs::path& folder) {
    std::error_code ec;
    fs::path newest;
    std::vector<int> newestVersion;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        auto version = CatalogVersion(it->path().filename().string());
        // Vectors compare number by number, so {1, 10} beats {1, 9}, where comparing file names as
        // text would pick 1.9.
        if (!version.empty() && version > newestVersion) {
            newestVersion = version;
            newest = it->path();
        }
    }
    if (newest.empty())
        throw PackError("--previous " + folder.string() + ": no catalog_<version>.json there");
    auto text = platform::ReadFileText(newest, 64ull << 20);
    if (!text) throw PackError("--previous: cannot read " + newest.string());
    auto catalog = platform::ContentCatalog::Parse(*text);
    if (!catalog) throw PackError("--previous: " + newest.string() + ": " + catalog.message());

    PreviousScripts previous;
    for (const auto& bundle : catalog->bundles) {
        std::vector<std::string> entries;
        for (const auto& l : catalog->locations)
            if (l.bundle == bundle.name &&
                std::find(l.labels.begin(), l.labels.end(), "lua") != l.labels.end())
                entries.push_back(l.entry);
        if (entries.empty()) continue;
        // Only a plain relative load path can be found beside the catalog.
        if (!platform::IsSafeRelativePath(bundle.loadPath)) continue;
        auto opened = platform::ContentBundle::Open(folder / bundle.loadPath);
        if (!opened) throw PackError("--previous: " + opened.message());
        // An entry that cannot be read is left out, so Reuse finds nothing for it and the script
        // is encrypted anew.
        for (const std::string& entry : entries)
            if (auto bytes = (*opened)->Read(entry)) previous.m_Sealed[entry] = std::move(*bytes);
    }
    return previous;
}

std::optional<std::vector<std::uint8_t>> PreviousScripts::Reuse(const std::string& entry,
                                                                const std::vector<std::uint8_t>& plain,
                                                                const std::string& key) const {
    auto it = m_Sealed.find(entry);
    if (it == m_Sealed.end()) return std::nullopt;
    try {
        if (AESEncryption::Decrypt(it->second, key, 4096) == plain) return it->second;
    } catch (const std::exception&) {
        // Another key or damaged bytes: the script is encrypted afresh.
    }
    return std::nullopt;
}
