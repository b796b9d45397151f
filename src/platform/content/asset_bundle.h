#pragma once
// An asset bundle as a loader without the content catalog sees it: a bundle file read in the background,
// assets loaded out of it by name at once, and an unload that keeps or destroys what was loaded from it.
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/content/content_system.h"
#include "platform/core/object.h"

namespace platform {

class ContentBundle;
class AssetBundle;

// One asset loaded out of a bundle. Its holders keep it alive after an Unload(false) of the bundle;
// Unload(true) destroys it under all of them (object() then answers null).
class BundleAsset {
public:
    BundleAsset() = default;
    ~BundleAsset();
    BundleAsset(const BundleAsset&) = delete;
    BundleAsset& operator=(const BundleAsset&) = delete;

    Object* object() const;
    void Destroy();

private:
    friend class AssetBundle;
    std::unique_ptr<Object> m_Asset;
    SceneObject* m_Template = nullptr;  // templates belong to the world
    std::vector<std::unique_ptr<Object>> m_Parts;
};

// A background read of a bundle file. The archive is opened on a worker; the AssetBundle object is made
// on the main thread when it is taken, since objects are entered into the world there.
class AssetBundleCreateRequest {
public:
    explicit AssetBundleCreateRequest(std::filesystem::path file);
    ~AssetBundleCreateRequest();
    AssetBundleCreateRequest(const AssetBundleCreateRequest&) = delete;
    AssetBundleCreateRequest& operator=(const AssetBundleCreateRequest&) = delete;

    bool isDone() const;
    float progress() const { return isDone() ? 1.0f : 0.0f; }
    const std::filesystem::path& file() const { return m_File; }
    // The bundle once the read is done; null when the file could not be read (logged, with the reason),
    // or when it was taken already.
    std::unique_ptr<AssetBundle> TakeAssetBundle();

private:
    struct Outcome {
        std::unique_ptr<ContentBundle> bundle;
        std::string error;
    };
    std::filesystem::path m_File;
    mutable std::future<Outcome> m_Future;
    bool m_Taken = false;
};

class AssetBundle : public Object {
public:
    static std::unique_ptr<AssetBundle> LoadFromFile(const std::filesystem::path& file);
    static std::unique_ptr<AssetBundleCreateRequest> LoadFromFileAsync(const std::filesystem::path& file);

    explicit AssetBundle(std::unique_ptr<ContentBundle> bundle);
    ~AssetBundle() override;

    bool isLoaded() const { return m_Bundle != nullptr; }
    // Entry names are matched without regard to case.
    bool Contains(std::string_view assetName) const;
    std::vector<std::string> GetAllAssetNames() const;
    // Builds the asset of that entry, of `type` or else the type its extension says (TypeOfAsset). Null,
    // logged, for a missing entry, bytes that are not of the type, or an unloaded bundle.
    std::shared_ptr<BundleAsset> LoadAsset(std::string_view assetName, std::optional<ResourceType> type = {});
    // Closes the bundle; with `unloadAllLoadedObjects` also destroys every asset loaded from it.
    void Unload(bool unloadAllLoadedObjects);

    // ".prefab" template, ".png"/".jpg" sprite, ".mat" material, ".wav"/".ogg"/".mp3"/".flac" audio clip,
    // anything else a text asset.
    static ResourceType TypeOfAsset(std::string_view assetName);

private:
    std::optional<std::string> FindEntry(std::string_view assetName) const;

    std::unique_ptr<ContentBundle> m_Bundle;
    std::vector<std::weak_ptr<BundleAsset>> m_Loaded;
};

}  // namespace platform
