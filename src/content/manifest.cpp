/*
 * Answers which bundle holds an asset and what a bundle depends on, from a JSON list of elements.
 * LoadFromAssetBundle finds the text in a bundle, FromJson turns it into elements, and Initialize
 * indexes them by bundle name and by asset path. FromJson alone leaves the indexes empty, so a
 * manifest made that way needs Initialize before its lookups find anything. The indexes hold
 * positions in elements, so Initialize must also run again after that list changes.
 */
#include "content/manifest.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "platform/content/asset_bundle.h"
#include "platform/content/text_asset.h"
#include "platform/core/log.h"
#include "platform/reflect/type_builder.h"

namespace {

// Changes ASCII letters only ('A' 65 becomes 'a' 97), whatever the locale, and leaves the bytes of
// multi-byte UTF-8 characters as they are.
std::string Lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return out;
}

}  // namespace

std::string Manifest::AssetPath2AssetName(std::string_view path) {
    return Lower(std::string(AssetNamePrefix) + std::string(path));
}

std::string Manifest::AssetName2AssetPath(std::string_view name) {
    const std::string_view prefix(AssetNamePrefix);
    // substr shortens its count to the text's length, so a name shorter than the prefix simply
    // fails to match. The prefix is 15 characters: "assets/content/ui/shop.png" gives
    // "ui/shop.png".
    if (name.substr(0, prefix.size()) == prefix) return Lower(name.substr(prefix.size()));
    return std::string(name);
}

std::unique_ptr<Manifest> Manifest::LoadFromAssetBundle(platform::AssetBundle* bundle) {
    if (!bundle) {
        platform::Log::Error("Manifest Load Failed, assetbundle is null.");
        return nullptr;
    }
    auto asset = bundle->LoadAsset(kManifestAssetName, platform::ResourceType::TextAsset);
    // The pointer refers to an object reached through asset, so asset has to stay in scope until
    // the text is parsed. The cast gives null for an object of another type.
    auto* text = asset ? dynamic_cast<platform::TextAsset*>(asset->object()) : nullptr;
    if (!text) return nullptr;
    std::string error;
    auto manifest = FromJson(text->text(), &error);
    if (!manifest) {
        platform::Log::Error("Manifest " + std::string(kManifestAssetName) + ": " + error);
        return nullptr;
    }
    manifest->Initialize();
    return manifest;
}

std::unique_ptr<Manifest> Manifest::FromJson(std::string_view text, std::string* error) {
    auto fail = [error](std::string message) -> std::unique_ptr<Manifest> {
        if (error) *error = std::move(message);
        return nullptr;
    };
    // With exceptions turned off, bad text comes back as a discarded value, which the next line
    // tests.
    nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    if (root.is_discarded()) return fail("not JSON");
    // The order matters: contains is tested before operator[], which on a non-const object would
    // add a missing key as null.
    if (!root.is_object() || !root.contains("elements") || !root["elements"].is_array())
        return fail("\"elements\" must be an array");
    // A missing key is accepted and leaves the list empty; a value that is no array, or an item
    // that is no text, makes it answer false.
    auto strings = [](const nlohmann::json& e, const char* key, std::vector<std::string>& out) {
        if (!e.contains(key)) return true;
        if (!e[key].is_array()) return false;
        for (const auto& v : e[key]) {
            if (!v.is_string()) return false;
            out.push_back(v.get<std::string>());
        }
        return true;
    };
    auto manifest = std::make_unique<Manifest>();
    std::size_t index = 0;
    for (const auto& e : root["elements"]) {
        // Gives errors a zero-based position: a bad name in the third element reads elements[2]:
        // "name" must be a text.
        const std::string where = "elements[" + std::to_string(index++) + "]";
        if (!e.is_object() || !e.contains("name") || !e["name"].is_string())
            return fail(where + ": \"name\" must be a text");
        ElementInfo info;
        info.name = e["name"].get<std::string>();
        if (!strings(e, "assetNames", info.assetNames)) return fail(where + ": \"assetNames\" must be texts");
        if (!strings(e, "dependencies", info.dependencies))
            return fail(where + ": \"dependencies\" must be texts");
        manifest->elements.push_back(std::move(info));
    }
    return manifest;
}

std::string Manifest::ToJson() const {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& e : elements)
        list.push_back({{"name", e.name}, {"assetNames", e.assetNames}, {"dependencies", e.dependencies}});
    // Indents by one space. dump throws when a name is not valid UTF-8.
    return nlohmann::json{{"elements", list}}.dump(1);
}

// Clears both maps first, so it can be called repeatedly. Assets of a repeated bundle are still
// indexed, under the position of the element that lists them.
void Manifest::Initialize() {
    bundleMapping.clear();
    assetMapping.clear();
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const ElementInfo& e = elements[i];
        if (!bundleMapping.emplace(e.name, i).second)
            platform::Log::Warning("Manifest: bundle " + e.name +
                                   " is listed twice; the first entry is used");
        for (const std::string& asset : e.assetNames) {
            // Keys are stored without the prefix, the form in which AssetPathMapping looks them
            // up.
            const std::string path = AssetName2AssetPath(asset);
            if (!assetMapping.emplace(path, i).second)
                platform::Log::Warning("Manifest: asset " + asset + " is listed twice; bundle " +
                                       elements[assetMapping[path]].name + " keeps it");
        }
    }
}

// Both outputs are emptied on a miss. On a hit the asset name is rebuilt from the path, so
// "UI/Shop.png" gives "assets/content/ui/shop.png" whatever case was asked for. assetPath is read
// again after bundleName is written, so the two must not be the same string.
bool Manifest::AssetPathMapping(const std::string& assetPath, std::string& bundleName,
                                std::string& assetName) const {
    auto it = assetMapping.find(Lower(assetPath));
    if (it == assetMapping.end()) {
        bundleName.clear();
        assetName.clear();
        return false;
    }
    bundleName = elements[it->second].name;
    assetName = AssetPath2AssetName(assetPath);
    return true;
}

// Points into elements, so the result must not be kept across a change to that list.
const Manifest::ElementInfo* Manifest::FindBundle(const std::string& bundleName) const {
    auto it = bundleMapping.find(bundleName);
    return it == bundleMapping.end() ? nullptr : &elements[it->second];
}

// An unknown bundle gives an empty list, just like a known bundle without assets.
std::vector<std::string> Manifest::GetAllAssetNames(const std::string& bundleName) const {
    const ElementInfo* e = FindBundle(bundleName);
    return e ? e->assetNames : std::vector<std::string>{};
}

// Gives the list as the manifest states it; dependencies of dependencies are not followed here.
std::vector<std::string> Manifest::GetAllDependencies(const std::string& bundleName) const {
    const ElementInfo* e = FindBundle(bundleName);
    return e ? e->dependencies : std::vector<std::string>{};
}

void RegisterManifestTypes() {
    using namespace platform;
    Register<Manifest>("Manifest")
        .Base<Object>()
        .Doc("Which bundle holds which asset and which bundles a bundle needs.")
        .Method("Initialize", &Manifest::Initialize)
        .Method("AssetPathMapping", &Manifest::AssetPathMapping, {"assetPath", "bundleName", "assetName"})
        .Doc("Answers (found, bundleName, assetName).")
        .Method("GetAllAssetNames", &Manifest::GetAllAssetNames, {"bundleName"})
        .Method("GetAllDependencies", &Manifest::GetAllDependencies, {"bundleName"})
        .StaticMethod("AssetPath2AssetName",
                      [](const std::string& p) { return Manifest::AssetPath2AssetName(p); }, {"path"})
        .StaticMethod("AssetName2AssetPath",
                      [](const std::string& n) { return Manifest::AssetName2AssetPath(n); }, {"name"});
}
