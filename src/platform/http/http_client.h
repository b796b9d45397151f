#pragma once
// The HTTP facility: requests over libcurl's multi interface, driven by Pump() from the frame loop, so
// every callback runs on the main thread and nothing blocks a frame. Not thread-safe: use it from the
// thread that pumps it.
#include <chrono>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/http/curl_handle.h"
#include "platform/http/http_request.h"
#include "platform/http/http_types.h"

namespace platform {

class World;

class HttpClient {
public:
    explicit HttpClient(HttpSettings settings = {});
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

    // Advances every transfer without blocking and runs the callbacks of those that ended.
    void Pump();
    // Blocks until a transfer has something to do or the time-out passes. For tools and benchmarks that
    // drive the client in a loop of their own; the frame loop never calls it.
    void Wait(std::chrono::milliseconds timeout);

    std::size_t ActiveCount() const { return m_Active.size(); }
    std::size_t QueuedCount() const { return m_Queue.size(); }
    bool Idle() const { return m_Active.empty() && m_Queue.empty(); }

    const HttpSettings& Settings() const { return m_Settings; }
    // Applies to requests started from now on.
    void SetSettings(const HttpSettings& settings) { m_Settings = settings; }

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

    std::shared_ptr<HttpRequest> Enqueue(std::unique_ptr<Transfer> transfer);
    void Launch(std::unique_ptr<Transfer> transfer, bool allowResume);
    void LaunchQueued();
    // One non-blocking round of every transfer, then the completions it produced.
    void Perform();
    void Complete(CURL* easy, CURLcode result);
    void Fail(std::unique_ptr<Transfer> transfer, std::string error);
    void Succeed(std::unique_ptr<Transfer> transfer);
    void Retire(std::unique_ptr<Transfer> transfer);
    std::unique_ptr<Transfer> Detach(CURL* easy);

    // libcurl callbacks; static members so they may fill in the request.
    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user);
    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user);
    static int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded);
    static bool BeginBody(Transfer& transfer);

    HttpSettings m_Settings;
    curl::Multi m_Multi;
    std::unordered_map<CURL*, std::unique_ptr<Transfer>> m_Active;
    std::deque<std::unique_ptr<Transfer>> m_Queue;
    std::vector<std::shared_ptr<HttpRequest>> m_Finished;
    std::size_t m_ActiveDownloads = 0;
    std::weak_ptr<WorldLink> m_Link;
    bool m_AutoAttach = false;
    // Transfers added (or slots freed) since the last round, which another round would start.
    bool m_Unsent = false;
    // Body bytes the last round received.
    std::size_t m_Received = 0;
};

}  // namespace platform
