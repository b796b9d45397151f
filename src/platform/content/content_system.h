#pragma once
// The content catalog system: catalogs and their locators, the bundle cache and its downloads, and the
// loading of assets by key. Everything runs on the main thread; operations complete from Pump(), which
// the frame loop calls among the platform pumps (after the HTTP facility's).
//
// Folders: the built-in catalog is <app data>/Content/catalog.json with its bundles beside it, built-in
// resources lie in <app data>/Resources, the cache in <persistent data>/ContentCache.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/content/bundle_cache.h"
#include "platform/content/bundle_downloader.h"
#include "platform/content/placeholders.h"
#include "platform/content/resource_location.h"
#include "platform/content/resource_locator.h"
#include "platform/core/async_operation.h"

namespace platform {

class HttpClient;
class ContentBundle;

struct ContentSystemOptions {
    std::filesystem::path appDataPath;
    std::filesystem::path persistentDataPath;
    // Bundles downloaded at once.
    int maxConcurrentDownloads = 4;
};

// What a locator was loaded from, and whether its catalog can be checked for a newer one.
struct ResourceLocatorInfo {
    std::string LocatorId;
    std::string CatalogUrl;  // empty for the built-in catalog
    std::string HashUrl;     // the hash file beside the catalog
    std::string LocalHash;   // SHA-256 of the catalog text in use
    bool CanUpdateContent = false;
};

class ContentSystem {
public:
    using LocationIdTransform = std::function<std::string(const ResourceLocation&)>;
    static constexpr const char* kBuiltinLocatorId = "BuiltIn";

    ContentSystem(HttpClient& http, ContentSystemOptions options);
    ~ContentSystem();
    ContentSystem(const ContentSystem&) = delete;
    ContentSystem& operator=(const ContentSystem&) = delete;

    // The instance the engine's users reach; set by whoever creates the system.
    static ContentSystem* Current();
    static void SetCurrent(ContentSystem* system);

    // Registers the newest catalog of the cache whose bundles are all there (a completed update), else
    // the built-in catalog. Completes at once; a damaged cached catalog is skipped and logged.
    AsyncOperation<void> Initialize();
    bool IsInitialized() const { return m_Initialized; }

    // The hook sees every location whose id is about to be used (bundles when read or downloaded) and
    // returns the id to use; none installed means each location's own id.
    void SetLocationIdTransform(LocationIdTransform transform) { m_Transform = std::move(transform); }
    std::string TransformLocationId(const ResourceLocation& location) const;
    Placeholders& PlaceholderValues() { return m_Placeholders; }
    std::string ExpandPlaceholders(std::string_view id) const { return m_Placeholders.Expand(id); }

    // Locators in registration order (later ones are searched last).
    const std::vector<std::shared_ptr<ResourceLocator>>& Locators() const { return m_Locators; }
    std::shared_ptr<ResourceLocator> FindLocator(std::string_view locatorId) const;
    void RemoveAllLocators();
    void RemoveLocator(std::string_view locatorId);

    // Reads a catalog (http(s):// or file:// URL, or a local path), keeps a copy in the cache and
    // registers its locator in place of one with the same id. The handle is not released automatically.
    AsyncOperation<std::shared_ptr<ResourceLocator>> LoadContentCatalog(const std::string& url);
    std::optional<ResourceLocatorInfo> GetLocatorInfo(std::string_view locatorId) const;

    // Ids of the locators whose catalog changed on the server (its hash file differs from ours).
    AsyncOperation<std::vector<std::string>> CheckForCatalogUpdates();
    // Reloads the given catalogs (all that can update when empty) and answers with the new locators.
    AsyncOperation<std::vector<std::shared_ptr<ResourceLocator>>> UpdateCatalogs(
        std::vector<std::string> ids = {});

    // Bytes to download for everything the keys depend on: the sizes of the bundles that are neither
    // local nor cached with the right hash. Completes before it returns.
    AsyncOperation<std::int64_t> GetDownloadSize(const std::vector<std::string>& keys);
    // Downloads every bundle that every location of every key needs, as one union.
    AsyncOperation<void> DownloadDependencies(const std::vector<std::string>& keys);
    // Bytes and fraction of a download operation (final figures once done, zeros for other handles).
    DownloadProgress GetDownloadStatus(const AsyncOperationBase& download) const;

    // Deletes cached bundles and catalogs that neither a registered locator nor the catalog activated at
    // start-up refers to. Answers with the number of files removed.
    AsyncOperation<int> CleanBundleCache();
    // Deletes the whole cache (downloads in progress are abandoned).
    bool ClearCache(std::string* error = nullptr);

    // Locations of a key over all locators (of one type, or all).
    std::vector<LocationPtr> Locate(std::string_view key,
                                    std::optional<ResourceType> type = std::nullopt) const;
    std::vector<LocationPtr> LocationsByLabel(std::string_view label,
                                              std::optional<ResourceType> type = std::nullopt) const {
        return Locate(label, type);
    }

    // Built-in resources in <app data>/Resources, by name without extension ("assetbundlemap").
    std::optional<std::filesystem::path> FindBuiltinResource(std::string_view name) const;
    std::optional<std::string> LoadBuiltinText(std::string_view name) const;

    // Opens the bundle behind a location, downloading it into the cache first when needed. A cached copy
    // is hashed again the first time it is opened in a process; one that no longer matches is deleted
    // and downloaded anew. The bundle stays open while anyone holds it.
    AsyncOperation<std::shared_ptr<ContentBundle>> OpenBundle(const LocationPtr& bundle);

    void Pump();

    BundleCache& Cache() { return m_Cache; }
    const ContentSystemOptions& Options() const { return m_Options; }
    void SetMaxConcurrentDownloads(int count) { m_Downloader.SetMaxConcurrent(count); }

private:
    struct LocatorSource {
        std::string url;
        std::string hash;
        bool remote = false;
    };
    struct ActiveDownload {
        AsyncOperation<void> op;
        std::shared_ptr<BundleDownloader::Job> job;
        DownloadProgress final;
    };

    void AddLocator(std::shared_ptr<ResourceLocator> locator, LocatorSource source);
    // The bundle ids the keys need, deduplicated; false (and *error) for a key no locator knows.
    bool CollectBundles(const std::vector<std::string>& keys, std::vector<BundleFetch>& out,
                        std::string* error) const;
    bool NeedsDownload(const BundleFetch& fetch) const;
    // A bundle of the built-in catalog with the same name and hash, whose file exists.
    const ResourceLocation* BuiltinTwin(const ResourceLocation& bundle) const;
    void FetchCatalog(const std::string& url, std::function<void(bool, std::string, std::string)> done);
    std::shared_ptr<ResourceLocator> ParseLocator(const std::string& text, const std::string& url,
                                                  const std::string& locatorId, std::string* error) const;

    HttpClient& m_Http;
    ContentSystemOptions m_Options;
    BundleCache m_Cache;
    BundleDownloader m_Downloader;
    Placeholders m_Placeholders;
    LocationIdTransform m_Transform;
    bool m_Initialized = false;

    std::vector<std::shared_ptr<ResourceLocator>> m_Locators;
    std::map<std::string, LocatorSource, std::less<>> m_Sources;
    std::shared_ptr<ResourceLocator> m_Builtin;
    // The cached catalog Initialize activated; its bundles survive cleaning so a failed update can
    // always fall back to it.
    std::shared_ptr<ResourceLocator> m_Activated;
    std::string m_ActivatedStem;

    std::vector<ActiveDownload> m_Downloads;
    std::map<std::string, std::weak_ptr<ContentBundle>, std::less<>> m_OpenBundles;
    std::map<std::string, bool, std::less<>> m_Verified;
    std::vector<std::function<void()>> m_Deferred;
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
};

}  // namespace platform
