#pragma once
// The HTTP facility: requests over libcurl's multi interface. The transfers run on a thread of the
// client's own (reading sockets, writing files), started with the first request; Pump() from the frame
// loop hands over progress and completions, so every callback runs on the main thread, in the order the
// requests ended, and a frame never waits for the network or the disk. libcurl is opened at run time,
// on a worker from the second pump on (or by the transfer thread for an earlier request), so neither the
// first frame nor the first request's frame waits for it; a library that cannot be loaded fails every
// request with the loader's reason. Not thread-safe: use it from the thread that pumps it.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/http/curl_handle.h"
#include "platform/http/http_request.h"
#include "platform/http/http_types.h"

namespace platform {

class World;

class HttpClient {
public:
    explicit HttpClient(HttpSettings settings = {});
    // With the libcurl named (a soname or a path) instead of curl::kLibrary.
    HttpClient(HttpSettings settings, std::string curlLibrary);
    // Requests still running end as by CancelAll.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Body as text or bytes (HttpRequest::Text / Bytes). HTTP error statuses fail the request.
    std::shared_ptr<HttpRequest> Get(std::string url, HttpRequestOptions options = {});
    // Posts `body` as it is; Content-Type is "text/plain; charset=utf-8" unless a header sets it.
    std::shared_ptr<HttpRequest> Post(std::string url, std::string body, HttpRequestOptions options = {});
    // Writes the response to `file`. A partial file left by an earlier attempt is continued when the
    // server confirms, through If-Range with the ETag stored beside it, that it still serves the same
    // version; otherwise the file starts over from zero. The file and its "<file>.etag" stay after the
    // request (complete, or partial for the next attempt); DiscardDownload removes both.
    std::shared_ptr<HttpRequest> Download(std::string url, std::filesystem::path file,
                                          HttpDownloadOptions options = {});

    // Publishes the progress of running requests and runs the callbacks of those that ended, for up to
    // `pumpBudget` (at least one callback); the rest follow at the next pump, in order. Costs nothing
    // when no request is in flight.
    void Pump();
    // Blocks until a request has ended or the time-out passes. For tools and benchmarks that drive the
    // client in a loop of their own; the frame loop never calls it.
    void Wait(std::chrono::milliseconds timeout);

    // Downloads being transferred, and those waiting for a slot.
    std::size_t ActiveCount() const { return m_ActiveDownloads.load(); }
    std::size_t QueuedCount() const { return m_QueuedDownloads.load(); }
    bool Idle() const { return m_Pending == 0; }

    const HttpSettings& Settings() const { return m_Settings; }
    // Applies to requests started from now on.
    void SetSettings(const HttpSettings& settings) {
        m_Settings = settings;
        m_MaxDownloads = std::max(1, settings.maxConcurrentDownloads);
    }

    static void DiscardDownload(const std::filesystem::path& file);

    // Ends every request without running its callbacks; the handles read as failed ("aborted") and their
    // operations as released, so routines awaiting them move on.
    void CancelAll();

    // Pumps this client in `world`'s pumps phase, once per frame, until Detach() or the end of the world.
    // The end of the world cancels the requests still running: their callbacks belong to that world.
    void AttachTo(World& world);
    void Detach();
    bool Attached() const { return !m_Link.expired(); }

    // The client the engine's and the shell's services share. While not attached, a new request attaches
    // it to the current world, if there is one.
    static HttpClient& Shared();

private:
    struct WorldLink;

    struct Transfer;
    struct ProgressCell;

    std::shared_ptr<HttpRequest> Enqueue(std::unique_ptr<Transfer> transfer);
    void StartWorker();
    void StopWorker();
    // The transfer thread: takes new requests, waits on the sockets, reports what ended.
    void Run();
    // The transfer thread's first step: the library and the multi handle; false when libcurl is missing.
    bool Open();
    // Without libcurl: every request fails with the reason, as it arrives.
    void RunUnloaded();
    // Wakes the transfer thread from its wait on the sockets (or, before it has them, on m_Wake).
    void WakeWorker();
    void TakeInbox();
    void Launch(std::unique_ptr<Transfer> transfer, bool allowResume);
    void LaunchQueued();
    void EndAborted();
    void EndStalled();
    // One non-blocking round of every transfer, then the completions it produced.
    void Perform();
    void Complete(CURL* easy, CURLcode result);
    void Fail(std::unique_ptr<Transfer> transfer, std::string error);
    void Succeed(std::unique_ptr<Transfer> transfer);
    void Retire(std::unique_ptr<Transfer> transfer);
    std::unique_ptr<Transfer> Detach(CURL* easy);
    // Main thread: copies a finished transfer's outcome into its request.
    static void Deliver(Transfer& transfer);

    // libcurl callbacks; static members so they may fill in the request.
    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user);
    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user);
    static int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded);
    static bool BeginBody(Transfer& transfer);

    HttpSettings m_Settings;
    std::atomic<int> m_MaxDownloads{4};
    const std::string m_CurlLibrary;
    // Set by the transfer thread once it has loaded the library; m_Api before m_MultiReady is published,
    // so a thread that reads the handle there may use both.
    const curl::Api* m_Api = nullptr;
    curl::Multi m_Multi;
    std::atomic<CURLM*> m_MultiReady{nullptr};
    std::string m_LoadError;

    // Main thread only.
    int m_PumpsBeforePreload = 2;
    std::weak_ptr<WorldLink> m_Link;
    bool m_AutoAttach = false;
    // Requests made and not yet delivered.
    std::size_t m_Pending = 0;
    // Running requests whose progress each pump publishes.
    std::vector<std::pair<std::shared_ptr<HttpRequest>, std::shared_ptr<ProgressCell>>> m_InFlight;
    // Ended transfers whose callbacks have not run yet, in the order they ended.
    std::deque<std::unique_ptr<Transfer>> m_Ready;

    // Handed between the threads under m_Mutex.
    std::mutex m_Mutex;
    std::condition_variable m_Ended;
    std::condition_variable m_Wake;
    std::vector<std::unique_ptr<Transfer>> m_Inbox;
    std::vector<std::unique_ptr<Transfer>> m_Outbox;
    bool m_Stop = false;
    std::atomic<std::size_t> m_ActiveDownloads{0};
    std::atomic<std::size_t> m_QueuedDownloads{0};
    std::thread m_Worker;

    // The transfer thread only (the main thread while it is not running).
    std::unordered_map<CURL*, std::unique_ptr<Transfer>> m_Active;
    std::deque<std::unique_ptr<Transfer>> m_Queue;
    std::vector<std::unique_ptr<Transfer>> m_Done;
    // Transfers added (or slots freed) since the last round, which another round would start.
    bool m_Unsent = false;
};

}  // namespace platform
