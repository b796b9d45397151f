#pragma once
// The bundles behind the catalogs: what the keys need to download, the downloads themselves and their
// figures, cleaning and clearing the cache, and opening a bundle (downloading it first when needed). A
// cached copy is hashed again the first time it is opened in a process. Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/content/bundle_cache.h"
#include "platform/content/bundle_downloader.h"
#include "platform/content/resource_location.h"
#include "platform/core/async_operation.h"
#include "platform/core/status.h"

namespace platform {

class CatalogRegistry;
class ContentBundle;
class HttpClient;

class BundleStore {
public:
    BundleStore(HttpClient& http, BundleCache& cache, CatalogRegistry& catalogs);
    ~BundleStore();
    BundleStore(const BundleStore&) = delete;
    BundleStore& operator=(const BundleStore&) = delete;

    AsyncOperation<std::int64_t> GetDownloadSize(const std::vector<std::string>& keys);
    AsyncOperation<void> DownloadDependencies(const std::vector<std::string>& keys);
    DownloadProgress GetDownloadStatus(const AsyncOperationBase& download) const;

    AsyncOperation<int> CleanBundleCache();
    // Abandons the downloads in progress and deletes the whole cache.
    Status ClearCache();

    AsyncOperation<std::shared_ptr<ContentBundle>> OpenBundle(const LocationPtr& bundle);
    // The bundle when it is open already, else null.
    std::shared_ptr<ContentBundle> OpenedBundle(const ResourceLocation& bundle) const;

    // The two halves of a pump, around the scenes' turn: transfers first, then the downloads' figures and
    // the bundles nobody holds any more.
    void PumpTransfers();
    void FinishPump();

    void SetMaxConcurrentDownloads(int count) { m_Downloader.SetMaxConcurrent(count); }
    std::size_t ActiveBundleTransfers() const { return m_Downloader.ActiveTransfers(); }

private:
    struct ActiveDownload {
        AsyncOperation<void> op;
        std::shared_ptr<BundleDownloader::Job> job;
        DownloadProgress final;
    };

    BundleCache& m_Cache;
    CatalogRegistry& m_Catalogs;
    BundleDownloader m_Downloader;
    std::vector<ActiveDownload> m_Downloads;
    std::map<std::string, std::weak_ptr<ContentBundle>, std::less<>> m_OpenBundles;
    std::map<std::string, bool, std::less<>> m_Verified;
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
};

}  // namespace platform
