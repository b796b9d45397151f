/*
 * Fetches missing bundles over HTTP, a limited number at a time, and reports to each caller
 * through a Job. Download turns the wanted bundles into tasks, sharing one that is already under
 * way for the same name and hash, and queues the new ones. Pump has to be called repeatedly: it
 * starts queued tasks, notices ended ones and runs the completions of jobs whose tasks have all
 * ended. Jobs and the queue own the tasks, while m_Tasks holds weak references for finding them.
 */
#include "platform/content/bundle_downloader.h"

#include <cerrno>
#include <cstring>

#include "platform/core/log.h"
#include "platform/http/http_client.h"

namespace platform {

struct BundleDownloader::Task {
    BundleFetch fetch;
    std::shared_ptr<HttpRequest> request;
    // Bytes known to be on disk from earlier attempts; a floor for the progress, so a resumed
    // download does not appear to start at zero.
    std::uint64_t highWater = 0;
    bool queued = false;
    bool ended = false;
    std::string error;  // empty when it ended well
    // The check and rename of the finished file, done on the HTTP transfer thread; read once the request
    // has been delivered.
    struct Commit {
        bool done = false;
        bool ok = false;
        std::string error;
    };
    std::shared_ptr<Commit> commit;

    // With a size of 100, a highWater of 40 and 25 bytes reported, this gives 40; at 70 reported
    // it gives 70. The cap at the bundle's size keeps a job from passing its total.
    std::uint64_t Bytes() const {
        if (ended && error.empty()) return fetch.bundle->Size;
        std::uint64_t now = 0;
        if (request && request->Progress().bytes > 0)
            now = static_cast<std::uint64_t>(request->Progress().bytes);
        return std::min<std::uint64_t>(std::max(highWater, now), fetch.bundle->Size);
    }
};

namespace {

std::string DescribeFailure(const ResourceLocation& bundle, const HttpRequest& request) {
    std::string why = request.Error();
    // The request hands over its error as text only, so a full disk is recognised by the system's
    // wording for ENOSPC.
    if (why.find(std::strerror(ENOSPC)) != std::string::npos) why = "the disk is full (" + why + ")";
    return "bundle " + bundle.PrimaryKey + ": download from " + request.Url() + " failed: " + why;
}

}  // namespace

DownloadProgress BundleDownloader::Job::Progress() const {
    DownloadProgress p;
    p.totalBytes = m_Total;
    for (const auto& t : m_Tasks) p.downloadedBytes += t->Bytes();
    if (m_Done && m_Error.empty()) p.downloadedBytes = m_Total;
    return p;
}

BundleDownloader::BundleDownloader(HttpClient& http, BundleCache& cache) : m_Http(http), m_Cache(cache) {}

// The alive flag drops before the aborts, so a completion callback that they set off returns
// without touching this object.
BundleDownloader::~BundleDownloader() {
    *m_Alive = false;
    for (auto& [key, weak] : m_Tasks)
        if (auto task = weak.lock(); task && task->request && !task->request->IsDone())
            task->request->Abort();
}

// Starts no transfer itself. Even when all bundles are cached, or space is short, the completion
// waits for the next Pump, so it does not run inside this call.
std::shared_ptr<BundleDownloader::Job> BundleDownloader::Download(const std::vector<BundleFetch>& bundles,
                                                                  Completion done) {
    auto job = std::make_shared<Job>();
    job->m_Completion = std::move(done);
    std::uint64_t toFetch = 0;
    std::vector<std::shared_ptr<Task>> fresh;
    for (const auto& f : bundles) {
        if (!f.bundle || m_Cache.IsCached(*f.bundle)) continue;
        auto key = std::make_pair(f.bundle->PrimaryKey, f.bundle->Hash);
        bool listed = false;
        // A bundle listed twice counts once, or the job's total would be too large.
        for (const auto& t : job->m_Tasks)
            listed =
                listed || (t->fetch.bundle->PrimaryKey == key.first && t->fetch.bundle->Hash == key.second);
        if (listed) continue;
        std::shared_ptr<Task> task;
        if (auto it = m_Tasks.find(key); it != m_Tasks.end()) task = it->second.lock();
        // An ended task can still be found while a job holds it; it is replaced so that a failed
        // bundle gets a new attempt.
        if (!task || task->ended) {
            task = std::make_shared<Task>();
            task->fetch = f;
            task->highWater = m_Cache.PartialSize(*f.bundle);
            m_Tasks[key] = task;
            fresh.push_back(task);
        }
        job->m_Total += f.bundle->Size;
        // A bundle of 100 bytes with 30 on disk adds 70. The min keeps an oversized partial file
        // from wrapping the unsigned difference.
        toFetch += f.bundle->Size - std::min(f.bundle->Size, task->highWater);
        job->m_Tasks.push_back(task);
    }
    Status space = fresh.empty() ? Status::Ok() : m_Cache.EnsureSpace(toFetch);
    if (!space) {
        // Nothing is started, so nothing half-written can be left behind.
        for (const auto& t : fresh) {
            t->ended = true;
            t->error = space.message();
        }
    } else {
        for (const auto& t : fresh) {
            t->queued = true;
            m_Queue.push_back(t);
        }
    }
    m_Jobs.push_back(job);
    return job;
}

void BundleDownloader::Start(const std::shared_ptr<Task>& task) {
    task->queued = false;
    // The bundle may have reached the cache while the task was queued. The task then ends well
    // without a request and without counting in m_Active.
    if (m_Cache.IsCached(*task->fetch.bundle)) {
        task->ended = true;
        return;
    }
    HttpDownloadOptions options;
    options.resume = true;
    options.expectedSize = static_cast<std::int64_t>(task->fetch.bundle->Size);
    // Hashing a large bundle takes longer than a frame; the cache's rules (size and SHA-256 before the
    // rename) are the same on that thread. It works on copies, so it outlives this downloader safely.
    task->commit = std::make_shared<Task::Commit>();
    options.onFileComplete = [commit = task->commit, cache = m_Cache, bundle = task->fetch.bundle]() mutable {
        const Status committed = cache.Commit(*bundle, cache.PartialPath(*bundle));
        commit->ok = committed.ok();
        if (!committed) commit->error = committed.message();
        commit->done = true;
    };
    // Paired with the decrement in Finished, which frees the slot for Pump.
    ++m_Active;
    task->request = m_Http.Download(task->fetch.url, m_Cache.PartialPath(*task->fetch.bundle), options);
    std::weak_ptr<bool> alive = m_Alive;
    // The task owns the request and the request holds this callback, so a strong reference here
    // would form a cycle that keeps both alive.
    std::weak_ptr<Task> weak = task;
    task->request->OnCompleted([this, alive, weak](HttpRequest& request) {
        auto a = alive.lock();
        auto t = weak.lock();
        if (!a || !*a || !t) return;
        Finished(t, request);
    });
}

void BundleDownloader::Finished(const std::shared_ptr<Task>& task, HttpRequest& request) {
    --m_Active;
    const ResourceLocation& bundle = *task->fetch.bundle;
    // Has to come before ended is set: with ended true and no error yet, Bytes would return the
    // full size even for a failed download.
    task->highWater = task->Bytes();
    task->ended = true;
    if (!request.Succeeded()) {
        // The partial file and its validator stay, so the next attempt continues from here.
        task->error = DescribeFailure(bundle, request);
    } else {
        const bool committed = task->commit && task->commit->done;
        if (committed && !task->commit->ok) task->error = task->commit->error;
        // If the file callback has not run, the check and rename happen here instead, so success
        // still means a verified bundle.
        if (!committed)
            if (Status s = m_Cache.Commit(bundle, m_Cache.PartialPath(bundle)); !s) task->error = s.message();
        if (!task->error.empty()) {
            HttpClient::DiscardDownload(m_Cache.PartialPath(bundle));
            // The rejected bytes are gone, so they no longer count as progress.
            task->highWater = 0;
        }
    }
    task->commit.reset();
    if (!task->error.empty()) Log::Warning(task->error);
    task->request.reset();
}

// Queued tasks end here at once, while running ones end through Finished after their abort. In
// both cases the jobs learn of it in a later Pump, which runs their completions with the error.
void BundleDownloader::AbortAll() {
    for (auto& task : m_Queue) {
        task->queued = false;
        task->ended = true;
        task->error = "bundle " + task->fetch.bundle->PrimaryKey + ": download aborted";
    }
    m_Queue.clear();
    for (auto& [key, weak] : m_Tasks)
        if (auto task = weak.lock(); task && task->request && !task->request->IsDone())
            task->request->Abort();
}

void BundleDownloader::Pump() {
    // A request the client ended without its callbacks (the client went away) still ends its task.
    for (auto& [key, weak] : m_Tasks) {
        auto task = weak.lock();
        if (task && !task->ended && task->request && task->request->IsDone()) {
            // Finished resets task->request, so this copy keeps the request alive while it is used
            // by reference.
            auto request = task->request;
            Finished(task, *request);
        }
    }
    // A task that Start finds cached takes no slot, so the loop can pass through several of them
    // in one call.
    while (m_Active < m_MaxConcurrent && !m_Queue.empty()) {
        auto task = std::move(m_Queue.front());
        m_Queue.pop_front();
        Start(task);
    }
    if (m_Jobs.empty()) return;
    // Completions may start new jobs; only the ones present now are looked at.
    std::vector<std::shared_ptr<Job>> finished;
    for (auto it = m_Jobs.begin(); it != m_Jobs.end();) {
        // A job without tasks counts as finished, which is how a fully cached request gets its
        // completion.
        bool all = true;
        for (const auto& t : (*it)->m_Tasks) all = all && t->ended;
        if (all) {
            finished.push_back(*it);
            it = m_Jobs.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& job : finished) {
        for (const auto& t : job->m_Tasks) {
            // The job reports the first error in the order of its tasks, not the one that happened
            // first.
            if (!t->error.empty()) {
                job->m_Error = t->error;
                break;
            }
        }
        // Set before the completion, so Progress called from inside it already gives the full
        // total after a success.
        job->m_Done = true;
        if (job->m_Completion) {
            // Moved out of the job, so what the callback captured is released after the call even
            // if the caller keeps the job.
            auto cb = std::move(job->m_Completion);
            cb(*job);
        }
    }
    // Drops entries whose task has no owner left. The jobs completed above are still held by
    // finished, so tasks owned only by them go in a later pass.
    for (auto it = m_Tasks.begin(); it != m_Tasks.end();) {
        if (it->second.expired())
            it = m_Tasks.erase(it);
        else
            ++it;
    }
}

}  // namespace platform
