// Asset bundles read outside the content catalog. The file is opened (and its directory checked) on a
// worker thread through std::async; nothing on that thread touches the world, so the bundle object is made
// when the main thread takes it. Loaded assets are handed out shared: a cache that holds one keeps it
// after the bundle is closed, as the engine's unload without objects promises, while an unload with
// objects destroys them through the weak list the bundle keeps.
#include "platform/content/asset_bundle.h"

#include <algorithm>
#include <chrono>
#include <mutex>

#include "platform/content/asset_builder.h"
#include "platform/content/content_bundle.h"
#include "platform/content/content_paths.h"
#include "platform/content/sprite_mesh_import.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/reflect/type_builder.h"
#include "platform/scene_io/scene_file.h"

namespace platform {

namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return out;
}

bool EndsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// "ui/icons/coin.png" -> "coin".
std::string BaseName(std::string_view entry) {
    std::string_view last = LastSegment(entry);
    std::size_t dot = last.rfind('.');
    return std::string(dot == std::string_view::npos || dot == 0 ? last : last.substr(0, dot));
}

}  // namespace

BundleAsset::~BundleAsset() {
    Destroy();
}

Object* BundleAsset::object() const {
    return m_Template ? static_cast<Object*>(m_Template) : m_Asset.get();
}

void BundleAsset::Destroy() {
    // The asset goes before the parts it points at.
    m_Asset.reset();
    m_Parts.clear();
    if (m_Template) Object::DestroyImmediate(std::exchange(m_Template, nullptr));
}

AssetBundleCreateRequest::AssetBundleCreateRequest(std::filesystem::path file) : m_File(std::move(file)) {
    m_Future = std::async(std::launch::async, [path = m_File] {
        // Opening converts entry times through the C library's time-zone state (mktime), which two
        // workers must not touch at once: opens are serialised, the rest of a read is not shared.
        static std::mutex openLock;
        Outcome out;
        std::lock_guard<std::mutex> lock(openLock);
        auto opened = ContentBundle::Open(path);
        if (opened)
            out.bundle = std::move(*opened);
        else
            out.error = opened.message();
        return out;
    });
}

// The future of std::async waits for its read here, so no worker outlives the request.
AssetBundleCreateRequest::~AssetBundleCreateRequest() = default;

bool AssetBundleCreateRequest::isDone() const {
    if (m_Taken) return true;
    return m_Future.valid() && m_Future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

std::unique_ptr<AssetBundle> AssetBundleCreateRequest::TakeAssetBundle() {
    if (m_Taken || !m_Future.valid()) return nullptr;
    Outcome out = m_Future.get();
    m_Taken = true;
    if (!out.bundle) {
        Log::Error("asset bundle: cannot read " + m_File.string() + ": " + out.error);
        return nullptr;
    }
    auto bundle = std::make_unique<AssetBundle>(std::move(out.bundle));
    bundle->SetName(m_File.filename().string());
    return bundle;
}

std::unique_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::filesystem::path& file) {
    auto opened = ContentBundle::Open(file);
    if (!opened) {
        Log::Error("asset bundle: cannot read " + file.string() + ": " + opened.message());
        return nullptr;
    }
    auto bundle = std::make_unique<AssetBundle>(std::move(*opened));
    bundle->SetName(file.filename().string());
    return bundle;
}

std::unique_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromFileAsync(const std::filesystem::path& file) {
    return std::make_unique<AssetBundleCreateRequest>(file);
}

AssetBundle::AssetBundle(std::unique_ptr<ContentBundle> bundle) : m_Bundle(std::move(bundle)) {}

AssetBundle::~AssetBundle() = default;

std::optional<std::string> AssetBundle::FindEntry(std::string_view assetName) const {
    if (!m_Bundle) return std::nullopt;
    if (m_Bundle->Contains(assetName)) return std::string(assetName);
    const std::string wanted = Lower(assetName);
    for (const std::string& entry : m_Bundle->Entries())
        if (Lower(entry) == wanted) return entry;
    return std::nullopt;
}

bool AssetBundle::Contains(std::string_view assetName) const {
    return FindEntry(assetName).has_value();
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
    std::vector<std::string> names;
    if (!m_Bundle) return names;
    const std::string metadata = sprite_mesh::MetadataPath("");
    for (const std::string& entry : m_Bundle->Entries()) {
        if (entry.empty() || entry.back() == '/') continue;
        // A picture's sprite metadata is read with the picture.
        if (EndsWith(entry, metadata) && m_Bundle->Contains(entry.substr(0, entry.size() - metadata.size())))
            continue;
        names.push_back(entry);
    }
    return names;
}

ResourceType AssetBundle::TypeOfAsset(std::string_view assetName) {
    const std::string name = Lower(LastSegment(assetName));
    if (EndsWith(name, ".prefab")) return ResourceType::Template;
    if (EndsWith(name, ".png") || EndsWith(name, ".jpg")) return ResourceType::Sprite;
    if (EndsWith(name, ".mat")) return ResourceType::Material;
    if (EndsWith(name, ".shader")) return ResourceType::Shader;
    for (const char* ext : {".ttf", ".otf", ".ttc"})
        if (EndsWith(name, ext)) return ResourceType::Font;
    for (const char* ext : {".wav", ".ogg", ".mp3", ".flac"})
        if (EndsWith(name, ext)) return ResourceType::AudioClip;
    return ResourceType::TextAsset;
}

std::shared_ptr<BundleAsset> AssetBundle::LoadAsset(std::string_view assetName,
                                                    std::optional<ResourceType> type) {
    if (!m_Bundle) {
        Log::Error("asset bundle " + name() + ": LoadAsset(" + std::string(assetName) + ") after Unload");
        return nullptr;
    }
    auto entry = FindEntry(assetName);
    if (!entry) return nullptr;
    auto bytes = m_Bundle->Read(*entry);
    if (!bytes) {
        Log::Error("asset bundle " + name() + ": " + bytes.message());
        return nullptr;
    }
    const ContentBundle& bundle = *m_Bundle;
    SiblingReader sibling = [&bundle](const std::string& path) { return bundle.Read(path); };
    auto asset = std::make_shared<BundleAsset>();
    if (Status built =
            BuildAsset(type.value_or(TypeOfAsset(*entry)), BaseName(*entry), *bytes, *entry, sibling,
                       &SceneFile::ReadTemplate, asset->m_Asset, asset->m_Template, asset->m_Parts);
        !built) {
        Log::Error("asset bundle " + name() + ": " + *entry + ": " + built.message());
        return nullptr;
    }
    std::erase_if(m_Loaded, [](const std::weak_ptr<BundleAsset>& w) { return w.expired(); });
    m_Loaded.push_back(asset);
    return asset;
}

void AssetBundle::Unload(bool unloadAllLoadedObjects) {
    if (unloadAllLoadedObjects)
        for (auto& weak : m_Loaded)
            if (auto asset = weak.lock()) asset->Destroy();
    m_Loaded.clear();
    m_Bundle.reset();
}

void RegisterAssetBundleTypes() {
    Register<AssetBundle>("AssetBundle")
        .Base<Object>()
        .Doc("A bundle file opened outside the content catalog; assets load from it by name.")
        .Property("isLoaded", &AssetBundle::isLoaded)
        .Method("Contains", [](const AssetBundle& b, const std::string& n) { return b.Contains(n); },
                {"name"})
        .Method("GetAllAssetNames", &AssetBundle::GetAllAssetNames)
        .Method("Unload", &AssetBundle::Unload, {"unloadAllLoadedObjects"});
}

}  // namespace platform
