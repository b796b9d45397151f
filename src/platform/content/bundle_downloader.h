#pragma once
// Fetches bundles into the cache: at most `MaxConcurrent` at once, each into its partial file (which
// the HTTP facility resumes when the server still serves the same file), then verified and renamed by
// the cache. Jobs that need the same bundle share one transfer. Main thread only.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/content/bundle_cache.h"
#include "platform/content/resource_location.h"

namespace platform {

class HttpClient;
class HttpRequest;

struct DownloadProgress {
    std::uint64_t downloadedBytes = 0;
    std::uint64_t totalBytes = 0;
    // 1 when there is nothing to download.
    float Fraction() const {
        if (totalBytes == 0) return 1.0f;
        return downloadedBytes >= totalBytes ? 1.0f
                                             : static_cast<float>(static_cast<double>(downloadedBytes) /
                                                                  static_cast<double>(totalBytes));
    }
};

// A bundle and the URL it is fetched from (its id after the location-id transform).
struct BundleFetch {
    LocationPtr bundle;
    std::string url;
};

class BundleDownloader {
public:
    class Job;
    using Completion = std::function<void(Job&)>;

    BundleDownloader(HttpClient& http, BundleCache& cache);
    ~BundleDownloader();
    BundleDownloader(const BundleDownloader&) = delete;
    BundleDownloader& operator=(const BundleDownloader&) = delete;

    void SetMaxConcurrent(int count) { m_MaxConcurrent = count < 1 ? 1 : count; }
    int MaxConcurrent() const { return m_MaxConcurrent; }

    // Downloads every listed bundle that is not cached yet. `done` runs once, from a later Pump (never
    // inside this call), after every bundle has ended; the job fails when any of them failed.
    std::shared_ptr<Job> Download(const std::vector<BundleFetch>& bundles, Completion done);

    // Ends every transfer as failed ("aborted"); partial files stay for a later resume.
    void AbortAll();

    // Starts queued transfers as slots free up and finishes jobs whose bundles have all ended.
    void Pump();
    bool Idle() const { return m_Active == 0 && m_Queue.empty() && m_Jobs.empty(); }
    std::size_t ActiveTransfers() const { return static_cast<std::size_t>(m_Active); }

private:
    struct Task;
    friend class Job;

    void Start(const std::shared_ptr<Task>& task);
    void Finished(const std::shared_ptr<Task>& task, HttpRequest& request);

    HttpClient& m_Http;
    BundleCache& m_Cache;
    int m_MaxConcurrent = 4;
    int m_Active = 0;
    std::map<std::pair<std::string, std::string>, std::weak_ptr<Task>> m_Tasks;
    std::deque<std::shared_ptr<Task>> m_Queue;
    std::vector<std::shared_ptr<Job>> m_Jobs;
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
};

class BundleDownloader::Job {
public:
    bool IsDone() const { return m_Done; }
    bool Succeeded() const { return m_Done && m_Error.empty(); }
    // The first failure, naming the bundle.
    const std::string& Error() const { return m_Error; }
    // Never decreases: a resumed bundle counts what it kept, a restarted one keeps its best figure.
    DownloadProgress Progress() const;

private:
    friend class BundleDownloader;
    std::vector<std::shared_ptr<Task>> m_Tasks;
    std::uint64_t m_Total = 0;
    Completion m_Completion;
    bool m_Done = false;
    std::string m_Error;
};

}  // namespace platform
