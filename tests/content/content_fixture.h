#pragma once
// Content for the tests of the content services: bundles written with the content build's writer and a
// catalog listing them, in real temporary folders that are removed.
#include <stb_image_write.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/content/bundle_writer.h"
#include "platform/content/content_catalog.h"
#include "platform/content/content_hash.h"
#include "platform/reflect/callable.h"
#include "platform/reflect/delegate.h"
#include "platform/reflect/value.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace content_shell_test {

namespace fs = std::filesystem;

using testsupport::LogCapture;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// A w x h PNG of one colour.
inline std::string Png(int w = 2, int h = 2, unsigned char shade = 200) {
    std::vector<unsigned char> px(static_cast<std::size_t>(w * h * 4), shade);
    std::string out;
    stbi_write_png_to_func(
        [](void* ctx, void* data, int size) {
            static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size);
        },
        &out, w, h, 4, px.data(), w * 4);
    return out;
}

// 16-bit PCM WAV of silence.
inline std::string Wav(int channels = 1, int rate = 8000, int frames = 800) {
    auto u32 = [](std::uint32_t v) {
        return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    };
    auto u16 = [](std::uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    const std::uint32_t dataSize = static_cast<std::uint32_t>(frames * channels * 2);
    return "RIFF" + u32(36 + dataSize) + "WAVEfmt " + u32(16) + u16(1) +
           u16(static_cast<std::uint16_t>(channels)) + u32(static_cast<std::uint32_t>(rate)) +
           u32(static_cast<std::uint32_t>(rate * channels * 2)) +
           u16(static_cast<std::uint16_t>(channels * 2)) + u16(16) + "data" + u32(dataSize) +
           std::string(dataSize, '\0');
}

inline std::string Template(const std::string& name, const std::string& transform = {}) {
    return R"({"format":"gs-template","version":1,"root":{"name":")" + name + "\"" +
           (transform.empty() ? "" : ",\"transform\":" + transform) + "}}";
}

struct Asset {
    std::string entry;  // path inside the bundle
    std::string bytes;
    std::string key;  // empty: not a location (a page beside an atlas sheet)
    platform::ResourceType type = platform::ResourceType::TextAsset;
    std::vector<std::string> labels{};
};

struct Bundle {
    std::string name;
    std::vector<Asset> assets;
};

// Writes the bundles into `dir` (under "bundles/") and returns the catalog listing them; load paths are
// relative, so they resolve beside the catalog file or URL.
inline platform::ContentCatalog WriteBundles(const fs::path& dir, const std::string& version,
                                             const std::vector<Bundle>& bundles) {
    platform::ContentCatalog catalog;
    catalog.version = version;
    for (const Bundle& b : bundles) {
        std::vector<platform::BundleWriter::Entry> entries;
        for (const Asset& a : b.assets)
            entries.push_back({a.entry, std::vector<std::uint8_t>(a.bytes.begin(), a.bytes.end()), true});
        const fs::path file = dir / "bundles" / b.name;
        fs::create_directories(file.parent_path());
        if (platform::Status written = platform::BundleWriter::Write(file, entries); !written)
            throw std::runtime_error(written.message());
        const std::string bytes = ReadFile(file);
        catalog.bundles.push_back({b.name, bytes.size(), platform::Sha256Hex(bytes), "bundles/" + b.name});
        for (const Asset& a : b.assets)
            if (!a.key.empty()) catalog.locations.push_back({a.key, a.type, b.name, a.entry, a.labels, {}});
    }
    return catalog;
}

// Catalog text, its hash file beside it.
inline std::string WriteCatalog(const fs::path& file, const platform::ContentCatalog& catalog) {
    const std::string json = catalog.ToJson(2);
    WriteFile(file, json);
    fs::path hash = file;
    hash.replace_extension(".hash");
    WriteFile(hash, platform::Sha256Hex(json));
    return json;
}

// A typed callable over a C++ lambda, as a script function would be given.
template <class D, class F>
D Callback(F f) {
    using Sig = typename D::DelegateSignature;
    return D(platform::detail::CallableFromFunction(std::function<Sig>(std::move(f))));
}

}  // namespace content_shell_test
