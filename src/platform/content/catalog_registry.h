#pragma once
// The registered catalogs: their locators in search order, where each was read from, the built-in one and
// the cached one activated at start-up. Loads, checks and updates catalogs, and answers which bundles keys
// need and whether a bundle has to be downloaded. Main thread only.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/content/bundle_downloader.h"
#include "platform/content/placeholders.h"
#include "platform/content/resource_location.h"
#include "platform/content/resource_locator.h"
#include "platform/core/async_operation.h"
#include "platform/core/status.h"

namespace platform {

class BundleCache;
class DeferredCalls;
class HttpClient;

// What a locator was loaded from, and whether its catalog can be checked for a newer one.
struct ResourceLocatorInfo {
    std::string LocatorId;
    std::string CatalogUrl;  // empty for the built-in catalog
    std::string HashUrl;     // the hash file beside the catalog
    std::string LocalHash;   // SHA-256 of the catalog text in use
    bool CanUpdateContent = false;
};

class CatalogRegistry {
public:
    using LocationIdTransform = std::function<std::string(const ResourceLocation&)>;
    static constexpr const char* kBuiltinLocatorId = "BuiltIn";

    // The built-in catalog is <app data>/Content/catalog.json; `cache` keeps copies of remote catalogs.
    CatalogRegistry(HttpClient& http, BundleCache& cache, DeferredCalls& deferred,
                    const std::filesystem::path& appDataPath,
                    const std::filesystem::path& persistentDataPath);
    ~CatalogRegistry();
    CatalogRegistry(const CatalogRegistry&) = delete;
    CatalogRegistry& operator=(const CatalogRegistry&) = delete;

    // Registers the newest cached catalog whose bundles are all there, else the built-in catalog.
    AsyncOperation<void> Initialize();

    void SetLocationIdTransform(LocationIdTransform transform) { m_Transform = std::move(transform); }
    std::string TransformLocationId(const ResourceLocation& location) const;
    Placeholders& PlaceholderValues() { return m_Placeholders; }
    const Placeholders& PlaceholderValues() const { return m_Placeholders; }

    const std::vector<std::shared_ptr<ResourceLocator>>& Locators() const { return m_Locators; }
    std::shared_ptr<ResourceLocator> FindLocator(std::string_view locatorId) const;
    void RemoveAllLocators();
    void RemoveLocator(std::string_view locatorId);

    AsyncOperation<std::shared_ptr<ResourceLocator>> LoadContentCatalog(const std::string& url);
    std::optional<ResourceLocatorInfo> GetLocatorInfo(std::string_view locatorId) const;
    AsyncOperation<std::vector<std::string>> CheckForCatalogUpdates();
    AsyncOperation<std::vector<std::shared_ptr<ResourceLocator>>> UpdateCatalogs(
        std::vector<std::string> ids);

    // Locations of a key over all locators (of one type, or all), in locator order.
    std::vector<LocationPtr> Locate(std::string_view key, std::optional<ResourceType> type) const;
    // The bundles the keys need, each once; an error for a key no locator knows.
    Result<std::vector<BundleFetch>> CollectBundles(const std::vector<std::string>& keys) const;
    // A remote bundle that is neither cached nor a built-in twin.
    bool NeedsDownload(const BundleFetch& fetch) const;
    // A bundle of the built-in catalog with the same name and hash, whose file exists.
    const ResourceLocation* BuiltinTwin(const ResourceLocation& bundle) const;

    // What cleaning the cache keeps: the bundles and the catalogs (by stem) of every registered locator
    // and of the catalog activated at start-up.
    void CollectInUse(std::vector<const ResourceLocation*>& bundles,
                      std::set<std::string>& catalogStems) const;
    // The activated catalog no longer protects its bundles (the cache is being cleared).
    void ForgetActivated();

private:
    struct LocatorSource {
        std::string url;
        std::string hash;
        bool remote = false;
    };

    void AddLocator(std::shared_ptr<ResourceLocator> locator, LocatorSource source);
    void FetchCatalog(const std::string& url, std::function<void(bool, std::string, std::string)> done);
    Result<std::shared_ptr<ResourceLocator>> ParseLocator(const std::string& text, const std::string& url,
                                                          const std::string& locatorId) const;

    HttpClient& m_Http;
    BundleCache& m_Cache;
    DeferredCalls& m_Deferred;
    std::filesystem::path m_AppDataPath;
    Placeholders m_Placeholders;
    LocationIdTransform m_Transform;

    std::vector<std::shared_ptr<ResourceLocator>> m_Locators;
    std::map<std::string, LocatorSource, std::less<>> m_Sources;
    std::shared_ptr<ResourceLocator> m_Builtin;
    // The cached catalog Initialize activated; its bundles survive cleaning so a failed update can
    // always fall back to it.
    std::shared_ptr<ResourceLocator> m_Activated;
    std::string m_ActivatedStem;
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
};

}  // namespace platform
