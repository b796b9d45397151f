/*
 * Works out what a set of keys still has to download, runs those downloads and opens bundles from
 * whichever source has them. The catalog registry turns keys into bundles and URLs, the downloader
 * moves the bytes, and results come back through async operations. Queued downloads advance only
 * while PumpTransfers is called; FinishPump then publishes their figures. Open bundles are held
 * weakly here, so one stays open just as long as something else holds it.
 */
#include "platform/content/bundle_store.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "platform/content/catalog_registry.h"
#include "platform/content/content_bundle.h"
#include "platform/content/content_paths.h"
#include "platform/core/log.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// The hash is part of the key, so two builds of one bundle never share an open handle or a
// verified mark.
std::string BundleKey(const ResourceLocation& b) {
    return b.PrimaryKey + "@" + b.Hash;
}

}  // namespace

BundleStore::BundleStore(HttpClient& http, BundleCache& cache, CatalogRegistry& catalogs)
    : m_Cache(cache), m_Catalogs(catalogs), m_Downloader(http, cache) {}

// Download callbacks capture `this` with a weak copy of this flag and return early once it is
// false or gone, so a late completion cannot touch a destroyed store.
BundleStore::~BundleStore() {
    *m_Alive = false;
}

AsyncOperation<std::int64_t> BundleStore::GetDownloadSize(const std::vector<std::string>& keys) {
    auto bundles = m_Catalogs.CollectBundles(keys);
    if (!bundles) {
        Log::Error("content: GetDownloadSize: " + bundles.message());
        return AsyncOperation<std::int64_t>::FromError(bundles.message(), "GetDownloadSize");
    }
    std::int64_t total = 0;
    for (const auto& b : *bundles)
        if (m_Catalogs.NeedsDownload(b)) total += static_cast<std::int64_t>(b.bundle->Size);
    return AsyncOperation<std::int64_t>::FromResult(total, "GetDownloadSize");
}

AsyncOperation<void> BundleStore::DownloadDependencies(const std::vector<std::string>& keys) {
    auto op = AsyncOperation<void>::Create("DownloadDependencies");
    auto bundles = m_Catalogs.CollectBundles(keys);
    if (!bundles) {
        Log::Error("content: DownloadDependencies: " + bundles.message());
        op.Fail(bundles.message());
        return op;
    }
    // The job's total covers what is passed in, so bundles that are local, cached or shipped with
    // the app are dropped first. An empty list is fine: the job still completes from a later Pump.
    std::erase_if(*bundles, [&](const BundleFetch& f) { return !m_Catalogs.NeedsDownload(f); });
    std::weak_ptr<bool> alive = m_Alive;
    auto job = m_Downloader.Download(*bundles, [this, alive, op](BundleDownloader::Job& j) mutable {
        if (auto a = alive.lock(); !a || !*a) return;
        // The entry pushed below exists by now, because completions never run inside Download. The
        // final figures are stored before the operation ends, since GetDownloadStatus reads them
        // as soon as it is done.
        for (auto& d : m_Downloads)
            if (d.op.SameAs(op)) d.final = j.Progress();
        if (j.Succeeded()) {
            op.SetProgress(1.0f);
            op.Succeed();
        } else {
            Log::Error("content: " + j.Error());
            op.Fail(j.Error());
        }
    });
    // Finished downloads keep their figures until released; only the most recent few are kept.
    std::erase_if(m_Downloads, [](const ActiveDownload& d) { return !d.op.IsValid(); });
    // Drops the oldest finished entry, at most one per call, so the list levels off at 65 after
    // the push. Running downloads are never dropped; if all are running, the list simply grows.
    if (m_Downloads.size() > 64) {
        auto it = std::find_if(m_Downloads.begin(), m_Downloads.end(),
                               [](const ActiveDownload& d) { return d.op.isDone(); });
        if (it != m_Downloads.end()) m_Downloads.erase(it);
    }
    m_Downloads.push_back({op, job, {}});
    return op;
}

DownloadProgress BundleStore::GetDownloadStatus(const AsyncOperationBase& download) const {
    for (const auto& d : m_Downloads) {
        if (!d.op.SameAs(download)) continue;
        return d.op.isDone() ? d.final : d.job->Progress();
    }
    // An unknown or dropped handle gives 0 of 0 bytes, which Fraction() reports as 1.
    return {};
}

AsyncOperation<int> BundleStore::CleanBundleCache() {
    std::vector<const ResourceLocation*> keep;
    std::set<std::string> keepCatalogs;
    m_Catalogs.CollectInUse(keep, keepCatalogs);
    // The returned count mixes bundles and catalogs: three bundles and one catalog removed give 4.
    int removed = static_cast<int>(m_Cache.CleanUnreferenced(keep));
    for (const auto& c : m_Cache.Catalogs()) {
        if (keepCatalogs.count(BundleCache::CatalogStem(c.url))) continue;
        m_Cache.RemoveCatalog(c);
        ++removed;
    }
    return AsyncOperation<int>::FromResult(removed, "CleanBundleCache");
}

Status BundleStore::ClearCache() {
    // Transfers end first so that none is still writing into the cache while it is deleted. The
    // verified marks go too, because they vouch for files that are about to disappear; a bundle
    // fetched again earns a new mark.
    m_Downloader.AbortAll();
    m_Catalogs.ForgetActivated();
    m_Verified.clear();
    if (Status cleared = m_Cache.Clear(); !cleared) {
        Log::Error("content: " + cleared.message());
        return cleared;
    }
    return Status::Ok();
}

std::shared_ptr<ContentBundle> BundleStore::OpenedBundle(const ResourceLocation& bundle) const {
    auto open = m_OpenBundles.find(BundleKey(bundle));
    return open == m_OpenBundles.end() ? nullptr : open->second.lock();
}

// Tries the sources from cheapest to dearest: a bundle already open, a plain local file, the
// cached copy, the built-in twin, then a download. All but the last finish the operation before
// returning.
AsyncOperation<std::shared_ptr<ContentBundle>> BundleStore::OpenBundle(const LocationPtr& bundle) {
    using Op = AsyncOperation<std::shared_ptr<ContentBundle>>;
    if (!bundle || !bundle->IsBundle()) return Op::FromError("not a bundle location", "OpenBundle");
    std::string key = BundleKey(*bundle);
    if (auto it = m_OpenBundles.find(key); it != m_OpenBundles.end()) {
        if (auto open = it->second.lock()) return Op::FromResult(open, "OpenBundle " + bundle->PrimaryKey);
    }
    auto op = Op::Create("OpenBundle " + bundle->PrimaryKey);
    // Shared by each path that ends with a file on disk. Only a weak reference is recorded, so the
    // operation's result is what keeps the bundle open.
    auto finish = [this, op, key](const fs::path& file) mutable {
        auto opened = ContentBundle::Open(file);
        if (!opened) {
            Log::Error("content: " + opened.message());
            op.Fail(opened.message());
            return;
        }
        std::shared_ptr<ContentBundle> open = std::move(*opened);
        m_OpenBundles[key] = open;
        op.Succeed(std::move(open));
    };
    BundleFetch fetch{bundle, m_Catalogs.TransformLocationId(*bundle)};
    if (!HasUrlScheme(fetch.url)) {
        finish(fetch.url);
        return op;
    }
    if (m_Cache.IsCached(*bundle)) {
        Status verified;
        // The hash is computed only when this key has no mark yet. A copy that fails is not
        // opened; control falls through to the built-in twin or the download.
        if (m_Verified.count(key) || (verified = m_Cache.Verify(*bundle))) {
            m_Verified[key] = true;
            finish(m_Cache.BundlePath(*bundle));
            return op;
        }
        Log::Warning("content: " + verified.message());
    }
    if (const ResourceLocation* twin = m_Catalogs.BuiltinTwin(*bundle)) {
        finish(twin->InternalId);
        return op;
    }
    std::weak_ptr<bool> alive = m_Alive;
    m_Downloader.Download({fetch},
                          [this, alive, op, bundle, key, finish](BundleDownloader::Job& job) mutable {
                              if (auto a = alive.lock(); !a || !*a) return;
                              if (!job.Succeeded()) {
                                  Log::Error("content: " + job.Error());
                                  op.Fail(job.Error());
                                  return;
                              }
                              // The downloader has the file verified before it is renamed into the
                              // cache, so the first open need not hash it again.
                              m_Verified[key] = true;
                              finish(m_Cache.BundlePath(*bundle));
                          });
    return op;
}

void BundleStore::PumpTransfers() {
    m_Downloader.Pump();
}

void BundleStore::FinishPump() {
    for (auto& d : m_Downloads)
        if (d.op.IsValid() && !d.op.isDone()) d.op.SetProgress(d.job->Progress().Fraction());
    // Expired entries are harmless to lookups, since lock() gives null; the sweep only stops the
    // map from growing.
    for (auto it = m_OpenBundles.begin(); it != m_OpenBundles.end();) {
        if (it->second.expired())
            it = m_OpenBundles.erase(it);
        else
            ++it;
    }
}

}  // namespace platform
